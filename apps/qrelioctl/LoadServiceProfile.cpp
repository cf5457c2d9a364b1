// loadserviceprofile: print the saved profile sets with the profiles and
// instances they need, loaded first.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "ServiceConfigFiles.h"
#include "qrelfw/FWServiceInsertion.h"

namespace Qrelioctl {

namespace {

bool PrintProfileSets(const ConfigFilePrint& file, const ConfigFileOptions& options) {
  // Its lines and the store's error line come out in the order they happen.
  std::fflush(stdout);
  // Sets name profiles and take their slots from instances: those load first.
  if (!LoadServiceConfigFile(TARN_CFG_PROFILE_FILE, kTarnProfileFile, file.failure) ||
      !LoadServiceConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, kTarnInstanceSetFile, file.failure) ||
      !LoadServiceConfigFile(TARN_CFG_PROFILE_SET_FILE, options.path, file.failure)) {
    return false;
  }
  QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, pretty_printing, stdout);
  return true;
}

}  // namespace

constinit const Command kLoadServiceProfileRow = {
    .name = "loadserviceprofile",
    .help = "print service profile of a config file",
    .usage =
        "Print TarN service profile config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name service profile\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:",
    .kind =
        ConfigFilePrint{
            .defaultPath = kTarnProfileSetFile,
            .loading = "Loading service profile file: %s\n",
            .failure = "ERROR: failed to load service profile file: %s\n",
            .print = PrintProfileSets,
        },
};

}  // namespace Qrelioctl
