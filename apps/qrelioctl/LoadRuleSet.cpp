// loadruleset: prints the daemon's ruleset file, or with -d its converted
// state too, without touching the kernel.
#include "Commands.h"

namespace Qrelioctl {

constinit const Command kLoadRuleSetRow = {
    .name = "loadruleset",
    .help = "print rules of a config file",
    .usage =
        "Print firewall rule set config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name ruleset\n"
        "    -d          : verbose output\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:d",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/pelkd/qrelfw_ruleset.dat",
            .loading = "Loading ruleset file: %s\n",
            .failure = "ERROR: failed to load ruleset file: %s\n",
            .print = PrintConfigObject,
            .type = QREL_CFG_RULESET,
        },
};

}  // namespace Qrelioctl
