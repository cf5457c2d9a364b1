// loadcontainerset: prints the daemon's container-set file.  Its usage names
// -d, which it has never taken.
#include "Commands.h"
#include "ConfigFileCommand.h"

namespace Qrelioctl {

int LoadContainerSet(int argc, char** argv) {
  static constexpr ConfigFileCommand kCommand = {
      "Print TarN container set config setting.\n\n"
      "Usage: %s %s <options>\n"
      "    -v<number>  : enable verbose log\n"
      "    -m <string> : verbose log component name or id\n"
      "    -f <string> : file name container set\n"
      "    -d          : verbose output\n"
      "    -h          : this help message\n",
      "hf:v::m:",
      "/etc/ostrel/qrel_tarn/qrel_containerset.dat",
      QREL_CFG_ADDRSET,
      "Loading container set file: %s\n",
      "ERROR: failed to load container set file: %s\n",
  };
  return RunConfigFileCommand(kCommand, argc, argv);
}

}  // namespace Qrelioctl
