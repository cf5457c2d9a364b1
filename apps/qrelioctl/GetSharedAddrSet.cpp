// getsharedaddrset: whether a filter uses the host-wide address sets, printed
// by the library.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWAddrSets.h"

namespace Qrelioctl {

namespace {

// Parses the shared library options, requires a filter and asks the library once for the setting;
// a failed call gives exit status 1.
const char kGetSharedAddrSetUsage[] =
    "Get shared addrset setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

int GetSharedAddrSet(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  OptionLoop options(row, argc, argv);
  if (auto early = command.takeOnlyLibraryOptions(options)) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  // Must be in place before the call below, since this handler prints no setting of its own. It
  // stays in force until the handler returns.
  ScopedLibPrinting printing;
  if (!command.open()) return 1;
  // Needed as the place for the answer but not read here, so the exit status tells whether the
  // query worked, not whether sharing is on.
  uint32_t on = 0;
  if (FW_GetSharedAddrSet(command.lib(), command.port(), nullptr, &on) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to get filter shared addrset setting\n");
    return 1;
  }
  return 0;
}

}  // namespace

constinit const Command kGetSharedAddrSetRow = {
    .name = "getsharedaddrset",
    .help = "get shared addrset setting",
    .usage = kGetSharedAddrSetUsage,
    .optstring = "hv::m:f:",
    .longOptions = kFilterLongOptions,
    .kind = GetSharedAddrSet,
};

}  // namespace Qrelioctl
