// A filter's spoofguard entry (opcodes 23-26): the MAC address and the IP
// addresses (or one address-set reference) its vNIC may use, and the
// entry's counters.  An entry holds at most 256 addresses.
#include <algorithm>
#include <cstring>

#include "FirewallOpcodes.h"
#include "FirewallRecords.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

constexpr size_t kMac = 0, kMacSize = 6, kFlags = 6, kCount = 8, kRecords = 12;
constexpr uint32_t kRecordSize = 40, kInfoSize = 12 + 256 * kRecordSize;
constexpr uint8_t kEnabled = 0x01;

void createSpoofGuard(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const uint8_t* body = cmd.body();
  const uint32_t n = LE::get32(body, kCount);
  if (n > kSpoofGuardCapacity) return cmd.setStatus(kStatusInvalidArgument);
  SimSpoofGuard& sg = fw.settings.spoofGuard;
  std::vector<SettingsAddress> addresses(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(addresses[i].data(), body + kRecords + size_t{kRecordSize} * i, kRecordSize);
    // A set reference stands alone.
    if (n > 1 &&
        LE::get16(addresses[i].data(), FirewallRecord::kAddressType) == FirewallRecord::kAddrSet)
      return cmd.setStatus(kStatusInvalidArgument);
  }
  std::memcpy(sg.mac.data(), body + kMac, kMacSize);
  sg.addresses = std::move(addresses);
  sg.enabled = true;
}

// A zero MAC deletes whatever entry there is; another must be the entry's.
void deleteSpoofGuard(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  SimSpoofGuard& sg = fw.settings.spoofGuard;
  const uint8_t* mac = cmd.body() + kMac;
  const bool anyMac = std::all_of(mac, mac + kMacSize, [](uint8_t b) { return b == 0; });
  if (!anyMac && std::memcmp(mac, sg.mac.data(), kMacSize) != 0)
    return cmd.setStatus(kStatusNoAddress);
  const std::array<uint64_t, kSpoofGuardCounters> counters = sg.stats;
  sg = SimSpoofGuard{};
  sg.stats = counters;
}

void checkSpoofGuard(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const SimSpoofGuard& sg = fw.settings.spoofGuard;
  std::memset(body, 0, kInfoSize);
  std::memcpy(body + kMac, sg.mac.data(), kMacSize);
  body[kFlags] = sg.enabled ? kEnabled : 0;
  const size_t n = std::min(sg.addresses.size(), kSpoofGuardCapacity);
  for (size_t i = 0; i < n; ++i)
    std::memcpy(body + kRecords + kRecordSize * i, sg.addresses[i].data(), kRecordSize);
  LE::put32(body, kCount, answeredCount(cmd, static_cast<uint32_t>(n)));
}

void getSpoofGuardStat(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const SimSpoofGuard& sg = fw.settings.spoofGuard;
  for (size_t i = 0; i < kSpoofGuardCounters; ++i) LE::put64(cmd.body(), 8 * i, sg.stats[i]);
}

}  // namespace

void registerSpoofGuardOpcodes(SimHost& host) {
  // One record's room even for an empty list.
  addFirewallOpcode(host, 23, {kRecords, kRecordSize, kCount, 4, kRecords + kRecordSize},
                    createSpoofGuard);
  addFirewallOpcode(host, 24, {8}, deleteSpoofGuard);
  addFirewallOpcode(host, 25, {kInfoSize}, checkSpoofGuard);
  addFirewallOpcode(host, 26, {8 * kSpoofGuardCounters}, getSpoofGuardStat);
}

}  // namespace Sim
