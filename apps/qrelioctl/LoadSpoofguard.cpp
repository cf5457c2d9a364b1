// loadspoofguard: prints the daemon's spoofguard file.
#include "Commands.h"
#include "ConfigFileCommand.h"

namespace Qrelioctl {

int LoadSpoofguard(int argc, char** argv) {
  static constexpr ConfigFileCommand kCommand = {
      "Print spoofguard set config setting.\n\n"
      "Usage: %s %s <options>\n"
      "    -v<number>  : enable verbose log\n"
      "    -m <string> : verbose log component name or id\n"
      "    -f <string> : file name of spoofguard\n"
      "    -d          : verbose output\n"
      "    -h          : this help message\n",
      "hf:v::m:d",
      "/etc/ostrel/pelkd/qrel_spoofguard.dat",
      QREL_CFG_SPOOFGUARD,
      "Loading spoofguard file: %s\n",
      "ERROR: failed to load spoofguard file: %s",
  };
  return RunConfigFileCommand(kCommand, argc, argv);
}

}  // namespace Qrelioctl
