// getfiltertables: the filter framework's exclude and include tables of an
// agent, from the table device.
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterTableFetch.h"
#include "Options.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Get include and exclude tables.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, default agent is ostrel-sfw\n"
    "    -h          : this help message\n";

// 39 characters, which leaves one byte of the 40-byte field for the terminating null.
constexpr size_t kMaxAgent = TableSizeBlock::kAgentWidth - 1;

// Outcomes that let the command go on or stop: NoMemory ends it at once, Malformed only turns the
// exit status to 1, and the other two leave the status alone.
enum class Shown { Empty, Listed, Malformed, NoMemory };

// Asks for the table's size, fetches and prints it.
Shown showTable(int fd, FilterTable table, const char* agent) {
  FilterTableFetch fetch(table, agent);
  const FilterTableRequests& req = fetch.requests();
  if (fetch.requestSize(fd) < 0) EndAfterFailedRequest(fd, req.size);
  // Must come before the allocation, which requires a size above zero.
  if (fetch.size() == 0) return Shown::Empty;
  if (!fetch.allocate()) {
    // Standard output may be buffered, so it is flushed first to keep the error after the text
    // printed before it.
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: no memory for %s table of size %d\n", req.kind,
                 static_cast<int>(fetch.size()));
    return Shown::NoMemory;
  }
  if (fetch.requestEntries(fd) < 0) EndAfterFailedRequest(fd, req.get);

  // The module lowers the length to what it filled; the walk never passes
  // the buffer, whatever length it claims.
  std::printf(
      table == FilterTable::Exclude ? "Exclude Table (size = %d)\n" : "Include Table (size = %d)\n",
      static_cast<int>(fetch.answered()));
  return PrintFilterTableEntries(table, fetch.entries(), fetch.filled()) ? Shown::Listed
                                                                         : Shown::Malformed;
}

// Settles the options before opening the device, then uses one descriptor for both tables, exclude
// first. Each return after the open closes that descriptor.
int GetFilterTables(const Command& row, int argc, char** argv) {
  const char* agent = nullptr;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int /*'a'*/, const char* value) {
    if (!AcceptText(value, kMaxAgent, kInvalidAgentName)) return OptionVerdict::Failed;
    agent = value;
    return OptionVerdict::Taken;
  });
  // A set status means the option loop has already decided the command's result, so the device is
  // never opened.
  if (status) return *status;
  if (agent == nullptr) return options.refuse();

  int fd = OpenDevice(kFilterTableDevice);
  int result = 0;
  Shown exclude = showTable(fd, FilterTable::Exclude, agent);
  // Running out of memory on the exclude table gives up the include table as well.
  if (exclude == Shown::NoMemory) {
    CloseDevice(fd);
    return 1;
  }
  if (exclude == Shown::Empty) std::printf("Exclude table is empty\n");
  // A malformed exclude table is remembered in the result, and the include table is still fetched
  // and printed.
  if (exclude == Shown::Malformed) result = 1;
  std::printf("\n");

  Shown include = showTable(fd, FilterTable::Include, agent);
  if (include == Shown::NoMemory) {
    CloseDevice(fd);
    return 1;
  }
  if (include == Shown::Empty) {
    std::printf("Include table is empty.\n");
  } else {
    if (include == Shown::Malformed) result = 1;
    std::printf("\n");
  }
  CloseDevice(fd);
  return result;
}

}  // namespace

constinit const Command kGetFilterTablesRow = {
    .name = "getfiltertables",
    .help = "get include and exclude list",
    .usage = kUsage,
    .optstring = "ha:",
    .kind = GetFilterTables,
};

}  // namespace Qrelioctl
