// loadserviceinstance: print the saved service-instance set.
#include <cstdio>

#include "Commands.h"
#include "ConfigFileCommand.h"
#include "FirewallLib.h"
#include "ServiceConfigFiles.h"
#include "qrelfw/FWServiceInsertion.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Print TarN service instance config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : file name of service instance\n"
    "    -h          : this help message\n";

}  // namespace

int LoadServiceInstance(int argc, char** argv) {
  ConfigFileOptions load{kTarnInstanceSetFile};
  if (auto early = TakeConfigFileOptions(argc, argv, "hf:v::m:", kUsage, load)) return *early;
  AnnounceConfigFileVerbose(load);
  std::printf("Loading service instance file: %s\n", load.path);
  // Its lines and the store's error line come out in the order they happen.
  std::fflush(stdout);
  if (!LoadServiceConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, load.path,
                             "ERROR: failed to load service instance file: %s\n")) {
    return 1;
  }
  QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, pretty_printing, stdout);
  return 0;
}

}  // namespace Qrelioctl
