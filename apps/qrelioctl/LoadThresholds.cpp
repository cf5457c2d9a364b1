// loadthresholds: prints the thresholds file the daemon keeps.
#include <cstdio>

#include "Commands.h"
#include "NumberOption.h"
#include "Options.h"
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
constexpr uint32_t kAllComponents = 255;

}  // namespace

int LoadThresholds(int argc, char** argv) {
  const char* path = kDefaultThresholdsFile;
  int verbose = 0;
  OptionLoop options(argc, argv, "hf:v:", kLoadThresholdsUsage);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        path = value;
        return OptionVerdict::Taken;
      case 'v':
        return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
    }
    return OptionVerdict::Refused;
  });
  if (early) return *early;
  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    FW_SetVerboseLevel(kAllComponents, static_cast<uint32_t>(verbose));
  }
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
