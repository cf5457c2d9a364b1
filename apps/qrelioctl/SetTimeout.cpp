// settimeout: sets a filter's state timeouts given as name=value (or
// "name value").
#include <getopt.h>

#include <climits>
#include <cstdio>
#include <string>

#include "Commands.h"
#include "LibraryCommand.h"
#include "NumberOption.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

namespace {

const char kSetTimeoutUsage[] =
    "Set connection timeout setting for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -t <string> : connection timeout name=value\n"
    "    -h          : this help message\n";

// Blank, tab and equals sign count alike, and a run of them counts as one, so "name=30", "name 30"
// and "name = 30" split the same way.
constexpr const char* kSeparators = " \t=";

// The next run of characters between separators, from *pos on; empty at the
// end.
std::string nextToken(const std::string& text, size_t* pos) {
  // For "name=30" the first call starts at 0, returns "name" and leaves *pos at 4. The second call
  // skips the '=' there, returns "30" and leaves *pos at 7, the end of the text.
  const size_t start = text.find_first_not_of(kSeparators, *pos);
  if (start == std::string::npos) {
    *pos = text.size();
    return {};
  }
  size_t end = text.find_first_of(kSeparators, start);
  if (end == std::string::npos) end = text.size();
  *pos = end;
  return text.substr(start, end - start);
}

// Parses one -t argument and writes to `timeouts` only after name and value have both passed, so a
// rejected setting leaves the table as it was. Text after the second token is not looked at.
bool takeSetting(const char* setting, FWTimeout_t* timeouts) {
  const std::string text(setting);
  size_t pos = 0;
  const std::string name = nextToken(text, &pos);
  if (name.empty()) {
    std::fprintf(stderr, "ERROR: cannot find timeout name in %s\n", setting);
    return false;
  }
  const int index = QrelFirewall::timeoutname2index(name.c_str());
  // Both ends are checked while the index is still signed; a negative one cast to uint32_t would
  // become a huge index.
  if (index < 0 || index >= static_cast<int>(FWTimeout_t::kCount)) {
    std::fprintf(stderr, "ERROR: invalid timeout name %s\n", name.c_str());
    return false;
  }
  const std::string value = nextToken(text, &pos);
  if (value.empty()) {
    std::fprintf(stderr, "ERROR: cannot find timeout value in %s\n", setting);
    return false;
  }
  long long seconds = 0;
  // The bounds 0 to INT_MAX make the cast to uint32_t below lossless. Zero is an accepted value.
  if (!ParseInteger(value.c_str(), 10, 0, INT_MAX, &seconds)) {
    std::fprintf(stderr, "ERROR: invalid timeout value: %s\n", value.c_str());
    return false;
  }
  timeouts->setValue(static_cast<uint32_t>(index), static_cast<uint32_t>(seconds));
  // The value and its mark are set together, so the table records which timeouts were named.
  // Naming the same timeout twice keeps the last value.
  timeouts->setIsSet(static_cast<uint32_t>(index), true);
  return true;
}

int SetTimeout(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  // Lives outside the loop so that repeated -t options gather in one table, which goes to the
  // library in a single call.
  FWTimeout_t timeouts{};
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    if (option == 't')
      return takeSetting(value, &timeouts) ? OptionVerdict::Taken : OptionVerdict::Failed;
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  // A setting that takeSetting rejected ends the command here, before the library is opened, so
  // earlier valid -t options are not applied either.
  if (early) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  if (!command.open()) return 1;
  if (FW_SetTimeout(command.lib(), command.port(), nullptr, &timeouts) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to change timeout setting for filter %s.\n",
                 command.filterName());
    return 1;
  }
  return 0;
}

}  // namespace

constinit const Command kSetTimeoutRow = {
    .name = "settimeout",
    .help = "set connection timeout setting of a filter",
    .usage = kSetTimeoutUsage,
    .optstring = "hv::f:t:",
    .longOptions = kTimeoutLongOptions,
    .kind = SetTimeout,
};

}  // namespace Qrelioctl
