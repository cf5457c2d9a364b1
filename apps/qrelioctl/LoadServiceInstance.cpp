// loadserviceinstance: print the saved service-instance set.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "ServiceConfigFiles.h"
#include "qrelfw/FWServiceInsertion.h"

namespace Qrelioctl {

namespace {

// Loads the file into the service store and then prints the store's set; the same constant in both
// calls ties them together.
bool PrintInstanceSet(const ConfigFilePrint& file, const ConfigFileOptions& options) {
  // Its lines and the store's error line come out in the order they happen.
  std::fflush(stdout);
  // The failure format goes along because the error is reported during the load; here a false
  // result only ends the command before anything is printed.
  if (!LoadServiceConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, options.path, file.failure)) {
    return false;
  }
  QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, pretty_printing, stdout);
  return true;
}

}  // namespace

// The default path is the same file that loadserviceprofile loads before its profile sets, so a
// change to that constant affects both commands.
constinit const Command kLoadServiceInstanceRow = {
    .name = "loadserviceinstance",
    .help = "print service instance of a config file",
    .usage =
        "Print TarN service instance config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name of service instance\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:",
    .kind =
        ConfigFilePrint{
            .defaultPath = kTarnInstanceSetFile,
            .loading = "Loading service instance file: %s\n",
            .failure = "ERROR: failed to load service instance file: %s\n",
            .print = PrintInstanceSet,
        },
};

}  // namespace Qrelioctl
