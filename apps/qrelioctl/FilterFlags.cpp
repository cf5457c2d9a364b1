// setfilterflags, clearfilterstat: a filter's flow collection flags (request
// 27) and the reset of its statistics (request 34).
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterOption.h"
#include "LibraryCommand.h"
#include "Options.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// The filter-list block carrying one filter record.
namespace FlagsRequest {
// Offsets in the outer block: the agent's name, the byte size of the record and the pointer to it.
constexpr size_t kAgent = 0, kRecordSize = 104, kRecord = 108;
// Offsets inside the record that the pointer at kRecord leads to.
constexpr size_t kRecordName = 0, kRecordFlags = 436;
}  // namespace FlagsRequest

const char kSetFlagsUsage[] =
    "Set flow collection flag setting for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -p          : Turn off L2 Pass Flows\n"
    "    -d          : Turn off L2 Drop Flows\n"
    "    -D          : Turn off L3 Drop Flows\n"
    "    -I          : Turn off L3 Inactive Flows\n"
    "    -A          : Turn off L3 Active Flows\n"
    "    -a          : Turn off All Flows\n"
    "    -G          : Override global flags\n"
    "    -h          : this help message\n"
    "    empty option: turn on all flows\n";

const char kClearStatUsage[] =
    "Clear statistics for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -h          : this help message\n";

// The flag options in bit order: L2 pass, L2 drop, L3 drop, L3 inactive,
// L3 active, all flows off, global override.
constexpr char kFlagOptions[] = "pdDIAaG";

// Builds one filter record with the name and the flags, and a list block that points to it. The
// flags word is made from this command line alone and not merged with the filter's present flags:
// -f without any flag letter sends 0, which the usage text describes as turning on all flows.
int SetFilterFlags(const Command& row, int argc, char** argv) {
  using namespace FlagsRequest;
  FilterOption filter;
  uint32_t flags = 0;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    // take looks the filter up in the kernel while the options are still being parsed, so an
    // unknown name ends the command before any flags are sent.
    if (option == 'f') return filter.take(value);
    // A letter's position in kFlagOptions is its bit number: p is bit 0, D is bit 2 and G is bit
    // 6, so "-p -D" gives 0x5 and adding -G gives 0x45. Reordering the string would change the
    // bits sent. Repeating a letter has no further effect.
    for (uint32_t bit = 0; kFlagOptions[bit] != '\0'; ++bit) {
      if (kFlagOptions[bit] == option) flags |= 1u << bit;
    }
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  if (!filter.given()) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return options.refuse();
  }
  uint8_t record[kFilterRecordSize] = {};
  ByteOrder::LE::putText(record, kRecordName, kFilterNameWidth, filter.name(),
                         kFilterNameWidth - 1);
  ByteOrder::LE::put32(record, kRecordFlags, flags);
  uint8_t block[kFilterListBlockSize] = {};
  ByteOrder::LE::putText(block, kAgent, kFilterNameWidth, filter.agent(), kFilterNameWidth - 1);
  // Goes with the pointer below and covers exactly one record.
  ByteOrder::LE::put32(block, kRecordSize, static_cast<uint32_t>(kFilterRecordSize));
  // The block holds the address of record, not a copy, so record must stay alive until the request
  // has returned.
  ByteOrder::LE::putPtr(block, kRecord, record);
  SendOnlyRequest(kReqSetFilterFlags, block, kFilterListBlockSize);
  return 0;
}

// Sends a block that holds nothing but the filter's name. The agent that take derives serves only
// to find the filter and is not part of this request.
int ClearFilterStat(const Command& row, int argc, char** argv) {
  FilterOption filter;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    return option == 'f' ? filter.take(value) : OptionVerdict::Taken;
  });
  if (status) return *status;
  if (!filter.given()) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return 1;
  }
  uint8_t block[kClearFilterStatBlockSize] = {};
  // The text starts at offset 0 and may use the whole block except its last byte, which stays zero
  // as the terminator.
  ByteOrder::LE::putText(block, 0, kClearFilterStatBlockSize, filter.name(),
                         kClearFilterStatBlockSize - 1);
  SendOnlyRequest(kReqClearFilterStat, block, kClearFilterStatBlockSize);
  return 0;
}

}  // namespace

constinit const Command kClearFilterStatRow = {
    .name = "clearfilterstat",
    .help = "clear statistics of a filter",
    .usage = kClearStatUsage,
    .optstring = "hv::f:",
    .longOptions = kFilterLongOptions,
    .kind = ClearFilterStat,
};
constinit const Command kSetFilterFlagsRow = {
    .name = "setfilterflags",
    .help = "set flags of a filter",
    .usage = kSetFlagsUsage,
    .optstring = "hpdDIAaGf:",
    .kind = SetFilterFlags,
};

}  // namespace Qrelioctl
