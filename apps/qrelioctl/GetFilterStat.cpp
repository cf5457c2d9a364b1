// getfilterstat: a filter's kernel-interface counters, printed by the
// library.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

// Parses the shared library options, insists on a filter and makes a single library call, whose
// failure gives exit status 1.
const char kGetFilterStatUsage[] =
    "Get traffic statistics of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -v <number> : verbose level of output\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

int GetFilterStat(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  OptionLoop options(row, argc, argv);
  if (auto early = command.takeOnlyLibraryOptions(options)) return *early;
  // The one handler that gives no usage here.
  if (!command.hasFilter()) {
    std::fprintf(stderr, "%s", kFilterMissing);
    return 1;
  }
  // Lives until the handler returns, so it covers both the opening and the fetch. Nothing below
  // prints the counters, so the output depends on it.
  ScopedLibPrinting printing;
  if (!command.open()) return 1;
  // The call needs a place to put the counters; they are not read here afterwards.
  FWKifStat_t stat{};
  if (FW_GetKifStat(command.lib(), command.port(), nullptr, &stat) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to get filter stat\n");
    return 1;
  }
  return 0;
}

}  // namespace

constinit const Command kGetFilterStatRow = {
    .name = "getfilterstat",
    .help = "get statistics of a filter",
    .usage = kGetFilterStatUsage,
    .optstring = "hv::m:f:",
    .longOptions = kFilterLongOptions,
    .kind = GetFilterStat,
};

}  // namespace Qrelioctl
