// loadthresholds: prints the thresholds file the daemon keeps.
#include <cstdio>

#include "Commands.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

namespace {

bool PrintThresholds(const ConfigFilePrint& file, const ConfigFileOptions& options) {
  // Standard output may be buffered, so it is flushed first; otherwise lines already printed could
  // appear after the error line on standard error.
  std::fflush(stdout);
  FWThresholds_t thresholds{};
  const FWStatus_t status = FW_LoadDFWThresholdsFile(options.path, &thresholds);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, file.failure, FW_GetErrorString(status));
    return false;
  }
  // The library prints through the function and stream handed to it, here fprintf and standard
  // output.
  FW_PrintDFWThresholds(&thresholds, std::fprintf, stdout);
  return true;
}

}  // namespace

// Here v has a single colon, so -v must have a value, attached or as the next word. There is no -m
// or -d, and `type` is left at its default because PrintThresholds does not read it.
constinit const Command kLoadThresholdsRow = {
    .name = "loadthresholds",
    .help = "print thresholds of a config file",
    .usage =
        "Print DFW Thresholds config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -f <string> : file name thresholds file\n"
        "    -h          : this help message\n",
    .optstring = "hf:v:",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/pelkd/qrel_thresholds.dat",
            .loading = "Loading thresholds file: %s\n",
            .failure = "ERROR: failed to load thresholds file: %s\n",
            .print = PrintThresholds,
        },
};

}  // namespace Qrelioctl
