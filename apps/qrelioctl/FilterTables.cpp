// getfiltertables: the filter framework's exclude and include tables of an
// agent, from the table device.
#include <fcntl.h>
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterTableWalk.h"
#include "Options.h"
#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Get include and exclude tables.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, default agent is ostrel-sfw\n"
    "    -h          : this help message\n";

constexpr size_t kMaxAgent = TableSizeBlock::kAgentWidth - 1;

enum class Shown { Empty, Listed, Malformed, NoMemory };

// Asks for the table's size, fetches and prints it.
Shown showTable(int fd, FilterTable table, const char* agent) {
  const FilterTableRequests& req = RequestsOf(table);
  uint8_t sizeBlock[TableSizeBlock::kSize] = {};
  ByteOrder::LE::putText(sizeBlock, TableSizeBlock::kAgent, TableSizeBlock::kAgentWidth, agent,
                         kMaxAgent);
  SendTableRequest(fd, req.size, sizeBlock);
  const uint32_t size = ByteOrder::LE::get32(sizeBlock, TableSizeBlock::kBytes);
  if (size == 0) return Shown::Empty;

  std::vector<uint8_t> entries;
  try {
    entries.assign(size, 0);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ERROR: no memory for %s table of size %d\n", req.kind,
                 static_cast<int>(size));
    return Shown::NoMemory;
  }
  uint8_t dataBlock[TableDataBlock::kSize] = {};
  ByteOrder::LE::putText(dataBlock, TableDataBlock::kAgent, TableDataBlock::kAgentWidth, agent,
                         kMaxAgent);
  ByteOrder::LE::putPtr(dataBlock, TableDataBlock::kBuffer, entries.data());
  ByteOrder::LE::put32(dataBlock, TableDataBlock::kLength, size);
  SendTableRequest(fd, req.get, dataBlock);

  // The module lowers the length to what it filled; never walk past the buffer.
  const uint32_t filled = ByteOrder::LE::get32(dataBlock, TableDataBlock::kLength);
  std::printf(
      table == FilterTable::Exclude ? "Exclude Table (size = %d)\n" : "Include Table (size = %d)\n",
      static_cast<int>(filled));
  const size_t walk = filled < size ? filled : size;
  return PrintFilterTableEntries(table, entries.data(), walk) ? Shown::Listed : Shown::Malformed;
}

}  // namespace

int GetFilterTables(int argc, char** argv) {
  const char* agent = nullptr;
  const CommandUsage usage(kUsage, argv);
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "ha:")) != -1) {
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'a':
        if (!AcceptAgentName(optarg, kMaxAgent)) return 1;
        agent = optarg;
        break;
      default:
        usage.print();
        return 1;
    }
  }
  if (agent == nullptr) {
    usage.print();
    return 1;
  }

  int fd = Platform::deviceOpen(kFilterTableDevice, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: failed to open device %s: %s\n", kFilterTableDevice,
                 std::strerror(errno));
    return 1;
  }
  int result = 0;
  Shown exclude = showTable(fd, FilterTable::Exclude, agent);
  if (exclude == Shown::NoMemory) {
    CloseDevice(fd);
    return 1;
  }
  if (exclude == Shown::Empty) std::printf("Exclude table is empty\n");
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

}  // namespace Qrelioctl
