// Address-set configuration (opcode 40): the statistics state kif-wide
// (no set named) or of one set, and bit 0 of an address's valid byte.
#include <cstring>

#include "FirewallOpcodes.h"
#include "FirewallRecords.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

// Offsets into the command body: the name takes bytes 4-39 and the address starts at 44, where
// IPv6 runs to 59. The two answers are written into the same body at 80 and 84.
constexpr size_t kSubCommand = 0, kName = 4, kNameWidth = 36, kFamily = 40, kAddress = 44;
constexpr size_t kFirstAnswer = 80, kSecondAnswer = 84, kBodySize = 88;
enum SubCommand : uint32_t {
  kEnableStats = 1,
  kDisableStats = 2,
  kUnsetStats = 3,
  kDisplay = 4,
  kSetValid = 5,
  kClearValid = 6,
};
constexpr uint32_t kStateUnset = 0, kStateEnabled = 1, kStateDisabled = 2;
constexpr uint16_t kFamilyIPv4 = 1, kFamilyIPv6 = 2;

// The set's host address of the body's family and bytes, or null.
SimAddress* findAddress(SimAddrSet& set, const uint8_t* body) {
  using namespace FirewallRecord;
  const uint16_t family = LE::get16(body, kFamily);
  if (family != kFamilyIPv4 && family != kFamilyIPv6) return nullptr;
  // The body's family numbers are mapped to the type codes kept in address records.
  const uint16_t type = family == kFamilyIPv4 ? kIPv4 : kIPv6;
  const size_t width = family == kFamilyIPv4 ? 4 : 16;
  for (SimAddress& a : set.addresses) {
    // The type must match first, or four IPv4 bytes could match the start of an IPv6 record.
    if (LE::get16(a.record.data(), kAddressType) == type &&
        std::memcmp(a.record.data() + kAddressPayload, body + kAddress, width) == 0)
      return &a;
  }
  return nullptr;
}

void setStatsState(SimFirewall& fw, SimAddrSet* set, uint32_t sub) {
  if (set == nullptr) {
    // The kif-wide state is only on or off, so disable and unset both turn it off; a set keeps all
    // three states apart.
    fw.addrSetStats = sub == kEnableStats;
    return;
  }
  set->statsState = sub == kEnableStats    ? kStateEnabled
                    : sub == kDisableStats ? kStateDisabled
                                           : kStateUnset;
}

void setValid(LibraryCommand& cmd, SimAddrSet* set, uint32_t sub) {
  // Null here means that no set was named; an unknown name was already refused by setAddrSetCfg.
  if (set == nullptr) return cmd.setStatus(kStatusNoAddrSet);
  SimAddress* a = findAddress(*set, cmd.body());
  if (a == nullptr) return cmd.setStatus(kStatusNoAddress);
  const uint8_t old = a->valid;
  // Only bit 0 changes: clearing 0x07 leaves 0x06, and the answers are then 7 and 6.
  a->valid = sub == kSetValid ? (old | 1u) : (old & ~1u);
  LE::put32(cmd.body(), kFirstAnswer, old);
  LE::put32(cmd.body(), kSecondAnswer, a->valid);
}

void setAddrSetCfg(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const uint32_t sub = LE::get32(body, kSubCommand);
  const std::string name = nameAt(cmd, kName, kNameWidth);
  SimAddrSet* set = name.empty() ? nullptr : fw.findAddrSet(name);
  // An unknown name is an error and never falls back to the kif-wide state. This comes before the
  // subcommand check, so it wins when both are bad.
  if (!name.empty() && set == nullptr) return cmd.setStatus(kStatusNoAddrSet);
  switch (sub) {
    case kEnableStats:
    case kDisableStats:
    case kUnsetStats:
      return setStatsState(fw, set, sub);
    case kDisplay:
      LE::put32(body, kFirstAnswer, fw.addrSetStats ? 1 : 0);
      // Without a named set the second answer is 0, the same as for a set whose state is unset.
      LE::put32(body, kSecondAnswer, set ? set->statsState : kStateUnset);
      return;
    case kSetValid:
    case kClearValid:
      return setValid(cmd, set, sub);
    default:
      return cmd.setStatus(kStatusInvalidArgument);
  }
}

}  // namespace

void registerAddrSetCfgOpcode(SimHost& host) {
  addFirewallOpcode(host, 40, {kBodySize}, setAddrSetCfg);
}

}  // namespace Sim
