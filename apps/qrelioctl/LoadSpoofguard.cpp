// loadspoofguard: prints the daemon's spoofguard file.
#include "Commands.h"

namespace Qrelioctl {

// A row of constants with no handler of its own; printing is left to PrintConfigObject, and `type`
// says which kind of object the file holds. In the option string v has two colons, so its number
// must be attached: -v3 passes "3", but in `-v 3` the option gets a null value.
constinit const Command kLoadSpoofguardRow = {
    .name = "loadspoofguard",
    .help = "print spoofguard of a config file",
    .usage =
        "Print spoofguard set config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name of spoofguard\n"
        "    -d          : verbose output\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:d",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/pelkd/qrel_spoofguard.dat",
            .loading = "Loading spoofguard file: %s\n",
            .failure = "ERROR: failed to load spoofguard file: %s",
            .print = PrintConfigObject,
            .type = QREL_CFG_SPOOFGUARD,
        },
};

}  // namespace Qrelioctl
