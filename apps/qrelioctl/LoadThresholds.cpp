// loadthresholds: prints the thresholds file the daemon keeps.
#include <cstdio>

#include "Commands.h"
#include "ConfigFileCommand.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

namespace {

const char kLoadThresholdsUsage[] =
    "Print DFW Thresholds config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -f <string> : file name thresholds file\n"
    "    -h          : this help message\n";

constexpr const char* kDefaultThresholdsFile = "/etc/ostrel/pelkd/qrel_thresholds.dat";

}  // namespace

int LoadThresholds(int argc, char** argv) {
  ConfigFileOptions load{kDefaultThresholdsFile};
  if (auto early = TakeConfigFileOptions(argc, argv, "hf:v:", kLoadThresholdsUsage, load))
    return *early;
  AnnounceConfigFileVerbose(load);
  const char* path = load.path;
  std::printf("Loading thresholds file: %s\n", path);
  std::fflush(stdout);
  FWThresholds_t thresholds{};
  const FWStatus_t status = FW_LoadDFWThresholdsFile(path, &thresholds);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to load thresholds file: %s\n", FW_GetErrorString(status));
    return 1;
  }
  FW_PrintDFWThresholds(&thresholds, std::fprintf, stdout);
  return 0;
}

}  // namespace Qrelioctl
