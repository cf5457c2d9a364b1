// clrpsftable: removes an agent's dynamic filter creation entries from the
// filter framework's include and exclude tables.
#include <cerrno>
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterLookup.h"
#include "FilterTableFetch.h"
#include "NumberOption.h"
#include "Options.h"

namespace Qrelioctl {

namespace {

// With neither -i nor -e both tables are cleared, the include table first.
const char kUsage[] =
    "Remove the portsift dynamic filter creation entries for an agent.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, ostrel-sfw\n"
    "    -v<number>  : enable verbose log\n"
    "    -i          : only clear incl tables\n"
    "    -e          : only clear excl tables\n"
    "    -h          : this help message\n";

// The tables' blocks take 39 characters of it.
constexpr size_t kAgentBuffer = 100;
// Leaves one byte for the NUL, so an accepted name is never cut when it is copied into the buffer.
constexpr size_t kMaxAgent = kAgentBuffer - 1;

// Reads the table and hands exactly what was read back to the delete
// request.  0 when the table is clear afterwards (or was), else 1.
int ClearFilterTable(int fd, FilterTable table, const char* agent, int verbose) {
  // One object carries the table, the agent and the buffer through the requests, which build on
  // each other: the size decides the allocation, the entries fill it, and the delete request comes
  // last.
  FilterTableFetch fetch(table, agent);
  const FilterTableRequests& req = fetch.requests();
  int rc = fetch.requestSize(fd);
  if (rc < 0) {
    // Saved at once, because the printf calls below may change errno before it is reported.
    int err = errno;
    // The kernel knows no entries for this agent, which is the state the command is meant to
    // reach, so it counts as success.
    if (err == ENOENT) {
      std::printf("No %s entries found for %s\n", req.kind, agent);
      return 0;
    }
    std::printf("failed to get %s size: %d, %d\n", req.kind, rc, err);
    return 1;
  }
  if (fetch.size() == 0) {
    std::printf("Entries for %s already cleared\n", agent);
    return 0;
  }
  if (verbose > 1) std::printf("buflen: %u\n", fetch.size());

  if (!fetch.allocate()) {
    // Standard output may be buffered while the error stream is not; flushing first keeps the
    // lines in order when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: no memory for %s table of size %u\n", req.kind, fetch.size());
    return 1;
  }
  rc = fetch.requestEntries(fd);
  if (rc < 0) {
    // errno is read here as an argument, before printf runs, so it needs no copy.
    std::printf("failed to get current %s entries: %d, %d\n", req.kind, rc, errno);
    return 1;
  }
  if (verbose > 0 && table == FilterTable::Include) {
    std::printf("got the include extries for %s\n", agent);
  }

  // Entries were counted but none came: nothing can be cleared.
  if (fetch.filled() == 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: the %s table of %s returned no entries although its size is %u\n",
                 req.kind, agent, fetch.size());
    return 1;
  }

  rc = fetch.requestDelete(fd);
  if (rc < 0) {
    std::printf("failed to delete the %s entries: %d, %d\n", req.kind, rc, errno);
    return 1;
  }
  if (verbose > 0) std::printf("cleared the %s extries for %s\n", req.kind, agent);
  return 0;
}

// Each long name maps to its short letter, so one switch handles both forms. Unlike -v, --verbose
// may come without a number, and its value is then null. The row of zeros ends the table for
// getopt_long.
constexpr option kLong[] = {
    {"help", no_argument, nullptr, 'h'},        {"verbose", optional_argument, nullptr, 'v'},
    {"agent", required_argument, nullptr, 'a'}, {"incl", no_argument, nullptr, 'i'},
    {"excl", no_argument, nullptr, 'e'},        {nullptr, 0, nullptr, 0}};

int ClearFilterTables(const Command& row, int argc, char** argv) {
  char agent[kAgentBuffer];
  // The default stands unless -a overwrites it, so the agent option is not required.
  std::snprintf(agent, sizeof agent, "%s", kDefaultAgent);
  int verbose = 0;
  bool includeOnly = false, excludeOnly = false;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    switch (option) {
      case 'v':
        return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
      case 'a':
        if (!AcceptText(value, kMaxAgent, "ERROR: agent name too long")) {
          return OptionVerdict::Failed;
        }
        std::snprintf(agent, sizeof agent, "%s", value);
        return OptionVerdict::Taken;
      case 'i':
        includeOnly = true;
        return OptionVerdict::Taken;
      case 'e':
        excludeOnly = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;
  // Each flag switches the other table off, so both together would clear nothing and still return
  // 0.
  if (includeOnly && excludeOnly) {
    std::fprintf(stderr, "-i and -e are mutually exclusive, clearing both is default\n");
    return 1;
  }
  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    std::printf("portsift agent: %s\n", agent);
  }

  int fd = OpenDevice(kFilterTableDevice);
  int result = 0;
  if (!excludeOnly) result = ClearFilterTable(fd, FilterTable::Include, agent, verbose);
  // The exclude table is tried only if the include step succeeded or was skipped by -e, where
  // result is still 0. A failure on the first table therefore leaves the second untouched.
  if (result == 0 && !includeOnly) {
    result = ClearFilterTable(fd, FilterTable::Exclude, agent, verbose);
  }
  // Both steps return their errors instead of exiting, so the descriptor is closed on failure too.
  CloseDevice(fd);
  return result;
}

}  // namespace

// v and a take a value; i and e are plain flags, so they have no colon.
constinit const Command kClrPsfTableRow = {
    .name = "clrpsftable",
    .help = "remove the portsift dynamic filter creation entries for an agent",
    .usage = kUsage,
    .optstring = "hv:a:ie",
    .longOptions = kLong,
    .kind = ClearFilterTables,
};

}  // namespace Qrelioctl
