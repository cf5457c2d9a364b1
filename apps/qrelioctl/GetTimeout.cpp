// gettimeout: a filter's state timeouts, all or those named, printed by the
// library.
#include <getopt.h>

#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

namespace {

// The two %s before the options take the program and command names; the rest is fixed text.
const char kGetTimeoutUsage[] =
    "Get connection timeout setting for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -t <string> : connection timeout name\n"
    "    -h          : this help message\n";

// Builds a set of marked timeouts from the -t options, then hands it to FW_GetTimeout inside
// runPrinted, which opens the library and installs the printer first.
int GetTimeout(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  FWTimeout_t timeouts{};
  bool named = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    if (option == 't') {
      const int index = QrelFirewall::timeoutname2index(value);
      // Checked before the cast below: -1 would otherwise become the index 4294967295.
      if (index < 0 || index >= static_cast<int>(FWTimeout_t::kCount)) {
        std::fprintf(stderr, "ERROR: invalid timeout name: %s\n", value);
        return OptionVerdict::Failed;
      }
      // Marks add up, so -t may be repeated to ask for several timeouts in one run.
      timeouts.setIsSet(static_cast<uint32_t>(index), true);
      named = true;
      return OptionVerdict::Taken;
    }
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  // Without -t each index from 0 to kCount - 1 is marked, which asks for the whole set.
  if (!named)
    for (uint32_t i = 0; i < FWTimeout_t::kCount; ++i) timeouts.setIsSet(i, true);
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  return command.runPrinted([&] {
    if (FW_GetTimeout(command.lib(), command.port(), nullptr, &timeouts) == FW_STATUS_OK)
      return true;
    std::fprintf(stderr, "ERROR: Failed to get timeout for filter %s\n", command.filterName());
    return false;
  });
}

}  // namespace

// "v::" makes the level optional, and getopt takes it only when attached, as in -v2. There is no
// "m", so the log component cannot be chosen here.
constinit const Command kGetTimeoutRow = {
    .name = "gettimeout",
    .help = "get connection timeout setting of a filter",
    .usage = kGetTimeoutUsage,
    .optstring = "hv::f:t:",
    .longOptions = kTimeoutLongOptions,
    .kind = GetTimeout,
};

}  // namespace Qrelioctl
