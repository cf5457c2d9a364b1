// What the firewall module keeps per filter besides rulesets and address
// sets: the connection table, the spoofguard entry, the kernel-interface
// counters and flags, TCP strict mode, the state timeouts and the last
// connection-attribute request it was sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

// The 40-byte address record, as FirewallState.h names it too.
using SettingsAddress = std::array<uint8_t, 40>;

inline constexpr size_t kConnectionRecordSize = 246;
using ConnectionRecord = std::array<uint8_t, kConnectionRecordSize>;

inline constexpr size_t kSpoofGuardCapacity = 256;
inline constexpr size_t kSpoofGuardCounters = 7, kKifCounters = 17;
inline constexpr size_t kKifFlagSlots = 32, kKifFlagNameWidth = 40;
inline constexpr size_t kTimeoutCount = 20;

struct SimSpoofGuard {
  bool enabled = false;
  std::array<uint8_t, 6> mac{};
  // IP members, or one address-set reference.
  std::vector<SettingsAddress> addresses;
  // Layer-3 drops, layer-2 drops, invalid, unknown, bad-MAC, bad-IP and good ARP.
  std::array<uint64_t, kSpoofGuardCounters> stats{};
};

struct SimKifFlag {
  std::string name;
  uint8_t value = 0;
};

struct SimTimeout {
  uint32_t value = 0;
  bool unreported = false;  // a query gets its set flag cleared
};

// A connection-attribute request as it arrived: the word ahead of the
// connection, the 40-byte connection, the two u16 counts and the area.
struct SimAttributeRequest {
  uint32_t word = 0;
  SettingsAddress connection{};
  uint16_t count = 0, bytes = 0;
  std::vector<uint8_t> area;
};

struct SimFilterSettings {
  std::vector<ConnectionRecord> connections;
  SimSpoofGuard spoofGuard;
  std::array<uint64_t, kKifCounters> kifStats{};
  uint32_t kifFlagsWord = 0;
  std::vector<SimKifFlag> kifFlags;
  bool tcpStrict = false;
  std::array<SimTimeout, kTimeoutCount> timeouts{};
  std::optional<SimAttributeRequest> lastAttributes;

  bool empty() const;
};

// The timeout names in index order.
extern const std::array<const char*, kTimeoutCount> kTimeoutNames;

}  // namespace Sim
