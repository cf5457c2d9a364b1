// loadruleset: prints the daemon's ruleset file, or with -d its converted
// state too, without touching the kernel.
#include "Commands.h"
#include "ConfigFileCommand.h"

namespace Qrelioctl {

int LoadRuleSet(int argc, char** argv) {
  static constexpr ConfigFileCommand kCommand = {
      "Print firewall rule set config setting.\n\n"
      "Usage: %s %s <options>\n"
      "    -v<number>  : enable verbose log\n"
      "    -m <string> : verbose log component name or id\n"
      "    -f <string> : file name ruleset\n"
      "    -d          : verbose output\n"
      "    -h          : this help message\n",
      "hf:v::m:d",
      "/etc/ostrel/pelkd/qrelfw_ruleset.dat",
      QREL_CFG_RULESET,
      "Loading ruleset file: %s\n",
      "ERROR: failed to load ruleset file: %s\n",
  };
  return RunConfigFileCommand(kCommand, argc, argv);
}

}  // namespace Qrelioctl
