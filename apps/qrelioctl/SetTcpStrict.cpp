// settcpstrict: switches a filter's TCP strict checking.
#include <getopt.h>

#include <cstdio>

#include "Commands.h"
#include "LibraryCommand.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

const char kSetTcpStrictUsage[] =
    "Set TCP strict flag setting for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -s          : enable TCP strict policy\n"
    "    -r          : disable TCP strict policy\n"
    "    -h          : this help message\n";

// Each long name maps to its short letter, so `--relax` and `-r` are the same to the handler
// below. The zero entry marks the end for getopt_long.
const option kSetTcpStrictLong[] = {
    {"help", no_argument, nullptr, 'h'},         {"verbose", optional_argument, nullptr, 'v'},
    {"filter", required_argument, nullptr, 'f'}, {"strict", no_argument, nullptr, 's'},
    {"relax", no_argument, nullptr, 'r'},        {nullptr, 0, nullptr, 0}};

// Collects the setting and the common options first, then checks for the filter, opens the library
// and makes one call. Each failure on the way returns before the next step.
int SetTcpStrict(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  // Neither -s nor -r turns strict checking off: scripts rely on it.
  int strict = 0;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    if (option == 's' || option == 'r') {
      // The last one given wins: `-s -r` ends with 0 and `-r -s` with 1.
      strict = option == 's' ? 1 : 0;
      return OptionVerdict::Taken;
    }
    // The common options are left to LibraryCommand, and a letter it gives no verdict on is
    // refused.
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  // The filter is the one thing that must be given. With -f alone the command goes on and sends
  // strict as 0.
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  if (!command.open()) return 1;
  if (FW_ConfigTCPStrict(command.lib(), command.port(), nullptr, strict) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to set filter tcp strict policy\n");
    return 1;
  }
  return 0;
}

}  // namespace

// r and s carry no colon because they take no argument; the letter itself is the setting.
constinit const Command kSetTcpStrictRow = {
    .name = "settcpstrict",
    .help = "enable TCP strict of a filter",
    .usage = kSetTcpStrictUsage,
    .optstring = "hv::m:f:rs",
    .longOptions = kSetTcpStrictLong,
    .kind = SetTcpStrict,
};

}  // namespace Qrelioctl
