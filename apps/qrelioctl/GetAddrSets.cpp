// getaddrsets, getfwaddrsets: the address sets of a filter with their
// members and statistics.
#include <cstdio>
#include <cstring>

#include "AddrSetNameOption.h"
#include "AddrSetPrinters.h"
#include "Commands.h"
#include "EntryBuffer.h"
#include "FieldText.h"
#include "FilterLookup.h"
#include "LibraryCommand.h"
#include "qrelfw/FWAddrSets.h"

namespace Qrelioctl {

namespace {

// Both command rows at the end run one handler, which parses the options, opens the library and
// settles which port to query: the filter's own or the shared one. A request for a single set
// without the statistics table is then answered directly. Other requests first ask how many sets
// there are, and that count sizes the buffers for the statistics table or the name list. The port
// must be settled before the sets are counted or listed, because those calls read through it.
const char kGetAddrSetsUsage[] =
    "Get addrsets of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -a <string> : addrset to get addresses\n"
    "    -s <table|entry|all|clear> : retrieve addrset stats\n"
    "    -o          : always use original filter\n"
    "    -h          : this help message\n";

// Handed to PrintAddrSet by every caller here, so single sets and full listings are labelled
// alike.
constexpr const char* kPrefix = "addrset ";

// Collects what the -s values ask for. The flags add up over repeated options, so "-s table -s
// clear" sets both table and clear.
struct StatsOptions {
  bool table = false;
  bool entry = false;
  bool clear = false;

  // Values are matched by their beginning, so "tables" is "table".
  void take(const char* value) {
    // The comparison covers the length of the keyword, including the end of a shorter value: "tab"
    // does not match "table", while "tables" does.
    auto startsWith = [value](const char* word) {
      return std::strncmp(value, word, std::strlen(word)) == 0;
    };
    if (startsWith("table")) table = true;
    if (startsWith("entry")) entry = true;
    // "all" stands for table and entry together; clearing has to be asked for separately.
    if (startsWith("all")) table = entry = true;
    if (startsWith("clear")) clear = true;
  }
};

// The names of the filter's sets, `count` at most; null after printing the
// reason when they cannot be had.
ZeroedBuffer fetchSetNames(FWLibHandle_t lib, pyx_port_t* port, uint32_t count, uint32_t* got) {
  // One slot of fixed width per set. The caller takes over the buffer and must use *got, not
  // count, as the number of names in it.
  ZeroedBuffer names = AllocateEntries(count, FWAddrSetID_t::kSize);
  if (names == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for getting %d addrsets\n", static_cast<int>(count));
    return nullptr;
  }
  *got = 0;
  const FWStatus_t status = FW_GetAddrSetList(lib, port, nullptr, 0, count, 0, names.get(), got);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get %d address sets: %s\n", static_cast<int>(count),
                 FW_GetErrorString(status));
    return nullptr;
  }
  return names;
}

// The kernel keeps no set statistics: each set says so, and no record is
// made up for it.
int printSetsWithoutStats(FWLibHandle_t lib, pyx_port_t* port, uint32_t count) {
  uint32_t got = 0;
  const ZeroedBuffer names = fetchSetNames(lib, port, count, &got);
  if (names == nullptr) return 1;
  // Reached when the statistics call succeeded with no records although the filter has sets. Name
  // i starts at byte i * kSize; widening i first keeps that product from wrapping at 32 bits.
  for (uint32_t i = 0; i < got; ++i) {
    const char* name =
        reinterpret_cast<const char*>(names.get()) + size_t{i} * FWAddrSetID_t::kSize;
    std::printf("there is no stats in addrset %s.\n",
                FieldText(name, FWAddrSetID_t::kSize).c_str());
  }
  return 0;
}

// The statistics table of every set, or of the one set asked for followed
// by its members.
int printStatsTable(FWLibHandle_t lib, pyx_port_t* port, uint32_t count, const StatsOptions& stats,
                    const FWAddrSetID_t* only) {
  ZeroedBuffer buffer = AllocateEntries(count, FWAddrSetStat_t::kSize);
  if (buffer == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for getting %d addrset stats\n",
                 static_cast<int>(count));
    return 1;
  }
  auto* records = reinterpret_cast<FWAddrSetStat_t*>(buffer.get());
  uint32_t got = 0;
  // The list is fetched for every set even when one is wanted; the choice by name is made below.
  // Clearing is requested in the same call as the fetch.
  FWStatus_t status =
      FW_GetAddrSetStatList(lib, port, nullptr, 0, count, stats.clear ? 1 : 0, records, &got);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get %d address sets stats: %s\n",
                 static_cast<int>(count), FW_GetErrorString(status));
    return 1;
  }

  if (only != nullptr) {
    for (uint32_t i = 0; i < got; ++i) {
      const char* name = reinterpret_cast<const char*>(records[i].raw);
      // The whole field is compared, terminator included, so "web" does not pick up the record of
      // "web2".
      if (std::strncmp(name, only->id, FWAddrSetID_t::kSize) != 0) continue;
      PrintAddrSetStat(&records[i]);
      // The first match ends the search, and the result of printing the members becomes the exit
      // status.
      return PrintAddrSet(lib, port, *only, kPrefix, stats.entry, true, stats.clear ? 1 : 0);
    }
    std::fprintf(stderr, "ERROR: failed to find stats for address set %s\n", only->id);
    return 1;
  }

  if (got == 0) return printSetsWithoutStats(lib, port, count);
  for (uint32_t i = 0; i < got; ++i) PrintAddrSetStat(&records[i]);
  return 0;
}

int printAllSets(FWLibHandle_t lib, pyx_port_t* port, uint32_t count, const StatsOptions& stats) {
  uint32_t got = 0;
  const ZeroedBuffer names = fetchSetNames(lib, port, count, &got);
  if (names == nullptr) return 1;
  // A set that could not be printed does not stop the others, but the
  // command fails: a caller must not take the listing for complete.
  int result = 0;
  for (uint32_t i = 0; i < got; ++i) {
    FWAddrSetID_t id;
    // PrintAddrSet takes an id structure rather than a slot in the list, so each name is copied
    // out first.
    std::memcpy(id.id, names.get() + static_cast<size_t>(i) * FWAddrSetID_t::kSize,
                FWAddrSetID_t::kSize);
    // The argument i == 0 is true for the first set alone; callers that print a single set pass
    // true.
    if (PrintAddrSet(lib, port, id, kPrefix, stats.entry, i == 0, stats.clear ? 1 : 0) != 0)
      result = 1;
  }
  return result;
}

int GetAddrSets(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  FWAddrSetID_t name{};
  bool hasName = false;
  StatsOptions stats;
  bool keepOwnPort = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'a':
        return TakeAddrSetName(value, &name, &hasName);
      case 's':
        stats.take(value);
        return OptionVerdict::Taken;
      case 'o':
        keepOwnPort = true;
        return OptionVerdict::Taken;
    }
    // Options not handled above go to the shared library options; one that is unknown there too is
    // refused.
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;
  if (!command.open()) return 1;
  FWLibHandle_t lib = command.lib();
  pyx_port_t* port = command.port();

  uint32_t shared = 0;
  // Asked even with -o, but then neither the answer nor a failure has any effect.
  const FWStatus_t sharedStatus = FW_GetSharedAddrSet(lib, port, nullptr, &shared);
  if (!keepOwnPort) {
    // Without the answer the filter's own sets may not be the ones in force.
    if (sharedStatus != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get shared addrset setting: %s\n",
                   FW_GetErrorString(sharedStatus));
      return 1;
    }
    if (shared != 0) {
      std::printf("addrset is shared for this filter\n");
      // Redirects the port in place, so the count, list and print calls below all see the shared
      // sets.
      UseSharedAddrSetPort(port);
    }
  }

  // A named set needs no count: "-a web -s entry" ends here, while "-a web -s table" goes on to
  // the table.
  if (hasName && !stats.table)
    return PrintAddrSet(lib, port, name, kPrefix, stats.entry, true, stats.clear ? 1 : 0);

  uint32_t count = 0;
  const FWStatus_t status = FW_GetAddrSetCount(lib, port, nullptr, 0, &count);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get addrset count: %s\n", FW_GetErrorString(status));
    return 1;
  }
  // A filter without sets gives exit status 1, so scripts see it as a failure.
  if (count == 0) {
    std::printf("No address sets.\n");
    return 1;
  }
  // A null name tells the table printer to show every set.
  if (stats.table) return printStatsTable(lib, port, count, stats, hasName ? &name : nullptr);
  return printAllSets(lib, port, count, stats);
}

}  // namespace

// In getopt notation "v::" takes an optional value that must be attached, as in -v3.
constinit const Command kGetAddrSetsRow = {
    .name = "getaddrsets",
    .help = "get addrsets of a filter",
    .usage = kGetAddrSetsUsage,
    .optstring = "hv::m:f:a:s:o",
    .kind = GetAddrSets,
};
constinit const Command kGetFwAddrSetsRow = {
    .name = "getfwaddrsets",
    .help = "obsolete, use getaddrsets instead",
    .usage = kGetAddrSetsUsage,
    .optstring = "hv::m:f:a:s:o",
    .kind = GetAddrSets,
};

}  // namespace Qrelioctl
