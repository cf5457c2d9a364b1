// gettcpstrict: whether a filter checks TCP strictly, printed by the library.
#include "Commands.h"
#include "LibraryCommand.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

// Needs no handler of its own: the row pairs a library getter with the message for its failure,
// and the code that runs PrintedGetter rows does the rest. The options are the shared library
// ones, with -f naming the filter.
constinit const Command kGetTcpStrictRow = {
    .name = "gettcpstrict",
    .help = "get TCP strict setting",
    .usage =
        "Get current TCP strict flag setting of a filter.\n\n"
        "Usage: %s %s <options>\n"
        "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -h          : this help message\n",
    .optstring = "hv::m:f:",
    .longOptions = kFilterLongOptions,
    .kind = PrintedGetter{.call = FW_GetTCPStrict,
                          .failure = "ERROR: Failed to get filter tcp strict policy\n"},
};

}  // namespace Qrelioctl
