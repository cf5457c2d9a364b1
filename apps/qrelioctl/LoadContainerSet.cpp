// loadcontainerset: prints the daemon's container-set file.  Its usage names
// -d, which it has never taken.
#include "Commands.h"

namespace Qrelioctl {

// No handler function is needed: `kind` holds a ConfigFilePrint, and `type` tells the shared
// PrintConfigObject which kind of object the file contains. The `loading` and `failure` texts are
// printf formats with one %s each, so an edit must keep that single argument.
constinit const Command kLoadContainerSetRow = {
    .name = "loadcontainerset",
    .help = "print containers of a config file",
    .usage =
        "Print TarN container set config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name container set\n"
        "    -d          : verbose output\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/qrel_tarn/qrel_containerset.dat",
            .loading = "Loading container set file: %s\n",
            .failure = "ERROR: failed to load container set file: %s\n",
            .print = PrintConfigObject,
            .type = QREL_CFG_ADDRSET,
        },
};

}  // namespace Qrelioctl
