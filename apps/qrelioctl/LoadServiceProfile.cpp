// loadserviceprofile: print the saved profile sets with the profiles and
// instances they need, loaded first.
#include <cstdio>

#include "Commands.h"
#include "ConfigFileCommand.h"
#include "FirewallLib.h"
#include "ServiceConfigFiles.h"
#include "qrelfw/FWServiceInsertion.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Print TarN service profile config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : file name service profile\n"
    "    -h          : this help message\n";

constexpr const char* kFailure = "ERROR: failed to load service profile file: %s\n";

}  // namespace

int LoadServiceProfile(int argc, char** argv) {
  ConfigFileOptions load{kTarnProfileSetFile};
  if (auto early = TakeConfigFileOptions(argc, argv, "hf:v::m:", kUsage, load)) return *early;
  AnnounceConfigFileVerbose(load);
  std::printf("Loading service profile file: %s\n", load.path);
  // Its lines and the store's error line come out in the order they happen.
  std::fflush(stdout);
  // Sets name profiles and take their slots from instances: those load first.
  if (!LoadServiceConfigFile(TARN_CFG_PROFILE_FILE, kTarnProfileFile, kFailure) ||
      !LoadServiceConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, kTarnInstanceSetFile, kFailure) ||
      !LoadServiceConfigFile(TARN_CFG_PROFILE_SET_FILE, load.path, kFailure)) {
    return 1;
  }
  QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, pretty_printing, stdout);
  return 0;
}

}  // namespace Qrelioctl
