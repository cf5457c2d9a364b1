// getfilters, getfwfilters: the filters that the kernel module holds.
#include "Commands.h"
#include "FilterLookup.h"
#include "Options.h"

namespace Qrelioctl {

namespace {

const char kListFiltersUsage[] =
    "Get all available filters in system.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, default agent is ostrel-sfw\n"
    "    -s          : print statistics\n"
    "    -h          : this help message\n";

// With its terminating zero, a name of 99 characters fills 100 bytes, the size of the agent buffer
// in LibraryCommand.
constexpr size_t kMaxAgent = 99;

// Serves both rows below; `row` tells the option loop which of them was called.
int ListFilters(const Command& row, int argc, char** argv) {
  const char* agent = nullptr;
  bool withStats = false;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    switch (option) {
      case 'a':
        if (!AcceptText(value, kMaxAgent, kInvalidAgentName)) return OptionVerdict::Failed;
        // Keeps the pointer without copying: the text belongs to argv, which outlives this call. A
        // later -a replaces an earlier one.
        agent = value;
        return OptionVerdict::Taken;
      case 's':
        withStats = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;
  // The agent is still null here when -a was not given. The result of GetFilters becomes the exit
  // status.
  return GetFilters(kListFilters, agent, nullptr, nullptr, withStats);
}

}  // namespace

constinit const Command kGetFiltersRow = {
    .name = "getfilters",
    .help = "get list of filters",
    .usage = kListFiltersUsage,
    .optstring = "ha:s",
    .kind = ListFilters,
};
// The older name stays usable with the same options and handler; only the name and help text
// differ.
constinit const Command kGetFwFiltersRow = {
    .name = "getfwfilters",
    .help = "obsolete, use getfilters instead",
    .usage = kListFiltersUsage,
    .optstring = "ha:s",
    .kind = ListFilters,
};

}  // namespace Qrelioctl
