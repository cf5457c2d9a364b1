// clrpsftable: removes an agent's dynamic filter creation entries from the
// filter framework's include and exclude tables.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterLookup.h"
#include "FilterTableWalk.h"
#include "NumberOption.h"
#include "Options.h"
#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Remove the portsift dynamic filter creation entries for an agent.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, ostrel-sfw\n"
    "    -v<number>  : enable verbose log\n"
    "    -i          : only clear incl tables\n"
    "    -e          : only clear excl tables\n"
    "    -h          : this help message\n";

constexpr size_t kAgentBuffer = 100;
constexpr size_t kMaxAgent = kAgentBuffer - 1;
constexpr size_t kMaxBlockAgent = TableDataBlock::kAgentWidth - 1;

// Reads the table and hands exactly what was read back to the delete
// request.  0 when the table is clear afterwards (or was), else 1.
int ClearFilterTable(int fd, FilterTable table, const char* agent, int verbose) {
  const FilterTableRequests& req = RequestsOf(table);
  uint8_t sizeBlock[TableSizeBlock::kSize] = {};
  ByteOrder::LE::putText(sizeBlock, TableSizeBlock::kAgent, TableSizeBlock::kAgentWidth, agent,
                         kMaxBlockAgent);
  int rc = Platform::deviceRequest(fd, req.size, sizeBlock);
  if (rc < 0) {
    int err = errno;
    if (err == ENOENT) {
      std::printf("No %s entries found for %s\n", req.kind, agent);
      return 0;
    }
    std::printf("failed to get %s size: %d, %d\n", req.kind, rc, err);
    return 1;
  }
  const uint32_t size = ByteOrder::LE::get32(sizeBlock, TableSizeBlock::kBytes);
  if (size == 0) {
    std::printf("Entries for %s already cleared\n", agent);
    return 0;
  }
  if (verbose > 1) std::printf("buflen: %u\n", size);

  // Zeroed, so no byte the module did not write can travel to the delete.
  std::vector<uint8_t> entries;
  try {
    entries.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  uint8_t dataBlock[TableDataBlock::kSize] = {};
  ByteOrder::LE::putText(dataBlock, TableDataBlock::kAgent, TableDataBlock::kAgentWidth, agent,
                         kMaxBlockAgent);
  ByteOrder::LE::putPtr(dataBlock, TableDataBlock::kBuffer, entries.data());
  ByteOrder::LE::put32(dataBlock, TableDataBlock::kLength, size);
  rc = Platform::deviceRequest(fd, req.get, dataBlock);
  if (rc < 0) {
    std::printf("failed to get current %s entries: %d, %d\n", req.kind, rc, errno);
    return 1;
  }
  if (verbose > 0 && table == FilterTable::Include) {
    std::printf("got the include extries for %s\n", agent);
  }

  // The delete gets the bytes the get filled, never more than the buffer.
  const uint32_t filled = ByteOrder::LE::get32(dataBlock, TableDataBlock::kLength);
  ByteOrder::LE::put32(dataBlock, TableDataBlock::kLength, filled < size ? filled : size);
  ByteOrder::LE::putPtr(dataBlock, TableDataBlock::kBuffer, entries.data());
  rc = Platform::deviceRequest(fd, req.remove, dataBlock);
  if (rc < 0) {
    std::printf("failed to delete the %s entries: %d, %d\n", req.kind, rc, errno);
    return 1;
  }
  if (verbose > 0) std::printf("cleared the %s extries for %s\n", req.kind, agent);
  return 0;
}

}  // namespace

int ClearFilterTables(int argc, char** argv) {
  static const option kLong[] = {
      {"help", no_argument, nullptr, 'h'},        {"verbose", optional_argument, nullptr, 'v'},
      {"agent", required_argument, nullptr, 'a'}, {"incl", no_argument, nullptr, 'i'},
      {"excl", no_argument, nullptr, 'e'},        {nullptr, 0, nullptr, 0}};
  char agent[kAgentBuffer];
  std::snprintf(agent, sizeof agent, "%s", kDefaultAgent);
  int verbose = 0;
  bool includeOnly = false, excludeOnly = false;
  const CommandUsage usage(kUsage, argv);
  ResetOptionParsing();
  int c;
  while ((c = getopt_long(argc, argv, "hv:a:ie", kLong, nullptr)) != -1) {
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'v':
        if (!AddVerboseLevel(optarg, &verbose)) {
          usage.print();
          return 1;
        }
        break;
      case 'a':
        if (std::strlen(optarg) > kMaxAgent) {
          std::fprintf(stderr, "ERROR: agent name too long");
          return 1;
        }
        std::snprintf(agent, sizeof agent, "%s", optarg);
        break;
      case 'i':
        includeOnly = true;
        break;
      case 'e':
        excludeOnly = true;
        break;
      default:
        usage.print();
        return 1;
    }
  }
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
  if (!excludeOnly) {
    result = ClearFilterTable(fd, FilterTable::Include, agent, verbose);
    if (result != 0) {
      CloseDevice(fd);
      return result;
    }
  }
  if (!includeOnly) result = ClearFilterTable(fd, FilterTable::Exclude, agent, verbose);
  CloseDevice(fd);
  return result;
}

}  // namespace Qrelioctl
