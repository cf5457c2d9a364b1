// gettcpstrict: whether a filter checks TCP strictly, printed by the library.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

const char kGetTcpStrictUsage[] =
    "Get current TCP strict flag setting of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -h          : this help message\n";

}  // namespace

int GetTcpStrict(int argc, char** argv) {
  LibraryCommand command;
  OptionLoop options(argc, argv, "hv::m:f:", kGetTcpStrictUsage, kFilterLongOptions);
  if (auto early = command.takeOnlyLibraryOptions(options)) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  return command.runPrinted([&] {
    uint32_t on = 0;
    if (FW_GetTCPStrict(command.lib(), command.port(), nullptr, &on) == FW_STATUS_OK) return true;
    std::fprintf(stderr, "ERROR: Failed to get filter tcp strict policy\n");
    return false;
  });
}

}  // namespace Qrelioctl
