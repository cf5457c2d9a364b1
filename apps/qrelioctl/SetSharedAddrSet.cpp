// setsharedaddrset: switches a filter to the host-wide address sets or back.
#include <getopt.h>

#include <cstdio>

#include "Commands.h"
#include "LibraryCommand.h"
#include "NumberOption.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

const char kSetSharedAddrSetUsage[] =
    "Set shared addrset setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -s <0|1>    : enable/disable shared addrset\n"
    "    -h          : this help message\n";

// With a null flag member, getopt_long returns the letter in the last column, so `--shared 1` and
// `-s 1` reach the same branch. The all-zero entry ends the table and must stay last.
const option kSetSharedAddrSetLong[] = {{"help", no_argument, nullptr, 'h'},
                                        {"verbose", optional_argument, nullptr, 'v'},
                                        {"filter", required_argument, nullptr, 'f'},
                                        {"shared", required_argument, nullptr, 's'},
                                        {nullptr, 0, nullptr, 0}};

int SetSharedAddrSet(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  // -1 means that -s was not given, which keeps a missing option apart from an explicit 0.
  int shared = -1;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    if (option == 's') {
      // Only 0 or 1: a text that is not one of them must not turn sharing off.
      long long v = 0;
      if (!ParseInteger(value, 10, 0, 1, &v)) {
        std::fprintf(stderr, "ERROR: bad shared option %s\n", value);
        return OptionVerdict::Refused;
      }
      shared = static_cast<int>(v);
      return OptionVerdict::Taken;
    }
    // Letters other than s go to the shared LibraryCommand handling; when it returns no verdict,
    // the option is refused.
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  // Required options are checked after the loop, so their order on the command line is free, and
  // before open(), so an incomplete command line never gets as far as the library.
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  if (shared < 0) {
    std::fprintf(stderr, "ERROR: shared option is missing\n");
    return options.refuse();
  }
  // Must succeed before lib() and port() are used in the call below.
  if (!command.open()) return 1;
  if (FW_ConfigSharedAddrSet(command.lib(), command.port(), nullptr, shared) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to set filter shared addrset setting\n");
    return 1;
  }
  return 0;
}

}  // namespace

// The double colon after v makes its argument optional. getopt then takes it only when attached,
// as in `-v3`; in `-v 3` the 3 is a separate word.
constinit const Command kSetSharedAddrSetRow = {
    .name = "setsharedaddrset",
    .help = "enable shared rule addrset",
    .usage = kSetSharedAddrSetUsage,
    .optstring = "hv::m:f:s:",
    .longOptions = kSetSharedAddrSetLong,
    .kind = SetSharedAddrSet,
};

}  // namespace Qrelioctl
