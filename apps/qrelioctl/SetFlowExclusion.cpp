// setflowexclusion: the flow configuration of the host or of one filter
// (request 25): collection switches, aggregation and exclusion records.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterOption.h"
#include "FlowConfigPrinter.h"
#include "FlowConfigRequest.h"
#include "FlowConfigSave.h"
#include "FlowExclusionSpec.h"
#include "Options.h"
#include "Requests.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// The two %s make this text a printf format, so a literal percent sign added to it would have to
// be doubled.
const char kUsage[] =
    "Set flow exclusion setting of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -g <on|off> : collecting flows\n"
    "    -l <on|off> : collecting non-IP L2 flows\n"
    "    -2 <on|off> : collecting L2 flows\n"
    "    -d <on|off> : collecting flows of dropped packets\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -F <smac|dmac|ethertype|sip|dip|protocol|sport|dport|svnic|dvnic>\n"
    "      A string delimited by '|' to exclude flow records that match\n"
    "      all fields defined by the string. A field starting with char\n"
    "      '!' indicates negate match of the field. An empty field means\n"
    "      the field is ignored.\n"
    "      smac/dmac  : MAC address with optional mask, e.g.,\n"
    "                   01:02:03:04:05:06\n"
    "                   01:02:03:04:05:06/ff:ff:ff:00:00:00\n"
    "      ethertype  : list of hex numbers, up to 4 numbers, e.g.,\n"
    "                   0x0800\n"
    "                   0x0800,0x8000\n"
    "      sip/dip    : IP address with optional range, mask, or cidr, e.g.,\n"
    "                   192.168.1.1\n"
    "                   192.168.1.0/255.255.255.0\n"
    "                   192.168.1.0/24\n"
    "                   192.168.1.0-192.168.1.10\n"
    "      protocol   : list of IP protocols, up to 8 protocols, e.g.,\n"
    "                   tcp\n"
    "                   udp\n"
    "                   icmp\n"
    "                   17\n"
    "                   tcp,udp,2\n"
    "      sport/dport: TCP/UDP port number or range, e.g.,\n"
    "                   22\n"
    "                   1-1023\n"
    "      svnic/dvnic: vNic UUID or VM UUID, e.g.,\n"
    "                   51a79e9a-ef03f17b-c0bb-6805ca0bb5d8.001\n"
    "                   51a79e9a-ef03f17b-c0bb-6805ca0bb5d8\n"
    "                   50 21 07 c6 9b df 3a b4-22 0a 8d ff cb 88 28 41\n\n"
    "    -a <on|off> : aggregate source address\n"
    "    -b <on|off> : aggregate dest address\n"
    "    -s <on|off> : aggregate source port\n"
    "    -t <on|off> : aggregate dest port\n"
    "    -p <on|off> : aggregate protocol\n"
    "    -e <file>   : export setting to file\n"
    "    -h          : this help message\n";

constexpr size_t kMaxRecords = FWFlowExclusion_t::kMaxRecords;
// Records lie back to back at this stride. The buffer size, the slot address in addRecord and the
// byte length in the request all build on it, so they must change together.
constexpr size_t kRecordSize = FWFlowExclusion_t::kSize;

// One row ties an option letter to the bits it ORs into the flags and the line printed when it
// does. Which of "on" and "off" triggers a row is not stored here: take() decides it by the table
// it is walking.
struct Switch {
  char option;
  uint32_t bits;
  const char* announce;
};

// "off" sets the bit of a collection switch.
constexpr Switch kCollectionSwitches[] = {
    {'g', FlowFlags::kCollectionOff, "turn off flow collection"},
    {'l', FlowFlags::kNonIpL2Off, "turn off non-IP L2 flow collection"},
    {'2', FlowFlags::kL2Off, "turn off all L2 flow collection"},
    {'d', FlowFlags::kDropsOff, "turn off drop packets flow collection"},
};

// "on" sets an aggregation choice with the bits every choice carries.
constexpr Switch kAggregationSwitches[] = {
    {'a', 0x8003c500, "aggregate source address"}, {'b', 0x8003c600, "aggregate dest address"},
    {'p', 0x8003cc00, "aggregate protocol"},       {'s', 0x8003d400, "aggregate source port"},
    {'t', 0x8003e400, "aggregate dest port"},
};

// "on" or "off" in any case; nothing for any other text.
std::optional<bool> OnOff(const char* text) {
  if (strcasecmp(text, "on") == 0) return true;
  if (strcasecmp(text, "off") == 0) return false;
  return std::nullopt;
}

// Gathers the command line while the option loop runs; SetFlowExclusion reads the public fields
// afterwards. The record memory is borrowed, not owned: it must hold kMaxRecords * kRecordSize
// bytes and outlive this object.
class FlowConfigOptions {
 public:
  explicit FlowConfigOptions(uint8_t* records) : records_(records) {}

  // Options with free text are handled in the switch and return there. Every other letter is taken
  // as an on/off switch and looked up in both tables, so a new switch needs only a table row and
  // its letter in the optstring, while a new text option needs its own case.
  OptionVerdict take(int option, const char* value) {
    switch (option) {
      case 'e':
        // Only the pointer is kept, so the option text must still exist when the file is written
        // at the end of the command.
        exportPath = value;
        return OptionVerdict::Taken;
      case 'f':
        if (!AcceptText(value, kFilterNameWidth - 1, "ERROR: invalid filter %s.\n"))
          return OptionVerdict::Failed;
        // Bounded by the array and always terminated. A repeated -f replaces the earlier name.
        std::snprintf(filter, sizeof filter, "%s", value);
        return OptionVerdict::Taken;
      case 'F':
        return addRecord(value);
    }
    const std::optional<bool> on = OnOff(value);
    // Text other than on or off is refused here, before a flag has changed or a line has been
    // printed.
    if (!on) return OptionVerdict::Refused;
    for (const Switch& s : kCollectionSwitches) {
      if (s.option != option) continue;
      // Set for "on" as well as "off": `-g on` adds no bit, yet together with -f it is still
      // rejected after the loop.
      globalGiven = true;
      if (!*on) {
        // Bits are only added, never cleared, so after `-g off` a later `-g on` leaves the bit
        // set.
        flags |= s.bits;
        std::puts(s.announce);
      }
    }
    for (const Switch& s : kAggregationSwitches) {
      // The opposite sense to the collection switches: "on" adds bits and "off" is the same as
      // leaving the option out. globalGiven stays untouched, so aggregation may be combined with a
      // filter.
      if (s.option != option || !*on) continue;
      // The rows share 0x8003c400 and each adds one bit of its own, so choices combine by OR: `-a
      // on -s on` gives 0x8003c500 | 0x8003d400 = 0x8003d500.
      flags |= s.bits;
      std::puts(s.announce);
    }
    return OptionVerdict::Taken;
  }

  // Stays empty until -f is taken; SetFlowExclusion reads an empty name as "no filter given".
  char filter[kFilterNameWidth] = "";
  const char* exportPath = nullptr;
  uint32_t flags = 0;
  bool globalGiven = false;
  // The number of parsed records and also the index of the next free slot; it never exceeds
  // kMaxRecords.
  size_t count = 0;
  // Records beyond the limit are reported and dropped, and the first ones
  // are still sent; but a record that never travelled fails the command.
  bool dropped = false;

 private:
  OptionVerdict addRecord(const char* spec) {
    // Must come before the slot address is computed, since slot kMaxRecords would lie just past
    // the buffer. Taken rather than Failed lets the remaining options still be read.
    if (count == kMaxRecords) {
      std::puts("maximal number of flow exclusion reached");
      dropped = true;
      return OptionVerdict::Taken;
    }
    // Record n starts n * kRecordSize bytes into the buffer, so the third -F, with count at 2, is
    // parsed straight into offset 2 * kRecordSize with no copy afterwards.
    auto* record = reinterpret_cast<FWFlowExclusion_t*>(records_ + count * kRecordSize);
    if (!ParseFlowExclusionSpec(spec, record)) return OptionVerdict::Failed;
    // Raised only after a successful parse, so a half-written slot is never counted in the length
    // that is sent or exported.
    ++count;
    return OptionVerdict::Taken;
  }

  uint8_t* records_;
};

// The order matters: the record buffer exists before parsing because -F writes into it, the
// request goes out only once the whole command line is accepted, and the export comes last.
int SetFlowExclusion(const Command& row, int argc, char** argv) {
  using namespace FlowConfigRequest;
  // Sized for the full limit up front, because the number of -F options is unknown until the loop
  // has run.
  ZeroedBuffer records = AllocateZeroed(kMaxRecords * kRecordSize);
  if (!records) {
    std::fprintf(stderr, "ERROR: no memory for %d flow exclusion records\n",
                 static_cast<int>(kMaxRecords));
    return 1;
  }
  FlowConfigOptions config(records.get());
  OptionLoop options(row, argc, argv);
  const auto status =
      options.run([&](int option, const char* value) { return config.take(option, value); });
  // A status from the loop ends the command here, before a request is built.
  if (status) return *status;
  // Checked after the loop because -f and the collection switches may come in either order.
  if (config.globalGiven && config.filter[0] != '\0') {
    std::fprintf(stderr, "ERROR: cannot combine global flags with filter\n");
    return options.refuse();
  }

  uint8_t block[kFlowConfigBlockSize] = {};
  ByteOrder::LE::putText(block, kFilter, kFilterNameWidth, config.filter, kFilterNameWidth - 1);
  ByteOrder::LE::put32(block, kFlags, config.flags);
  // The length is in bytes, not records: two records give 2 * kRecordSize, and no -F at all gives
  // 0.
  ByteOrder::LE::put32(block, kLength, static_cast<uint32_t>(config.count * kRecordSize));
  // The block carries the address of the records, not their contents, so `records` must stay alive
  // until the request has been made.
  ByteOrder::LE::putPtr(block, kRecords, records.get());
  SendOnlyRequest(kReqSetFlowConfig, block, kFlowConfigBlockSize);
  // The export writes the same flags and records that went into the request, and comes after it.
  // If saving fails the command returns 1, although the request has already been issued.
  if (config.exportPath != nullptr &&
      !SaveFlowConfig(config.exportPath, config.flags,
                      reinterpret_cast<FWFlowExclusion_t*>(records.get()), config.count))
    return 1;
  return config.dropped ? 1 : 0;
}

}  // namespace

// constinit guarantees that the row is initialised at compile time, so it does not depend on the
// order in which source files are initialised. In the optstring each letter but h is followed by a
// colon and so requires an argument.
constinit const Command kSetFlowExclusionRow = {
    .name = "setflowexclusion",
    .help = "set flow exclusion setting",
    .usage = kUsage,
    .optstring = "h2:a:b:d:e:f:F:g:l:p:s:t:",
    .kind = SetFlowExclusion,
};

}  // namespace Qrelioctl
