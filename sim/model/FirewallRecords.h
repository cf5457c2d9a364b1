// The firewall module's own view of the rule and address records it
// exchanges: offsets kept apart from the library's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Sim::FirewallRecord {

// The 330-byte rule record.
inline constexpr size_t kRuleId = 0, kRulePosition = 4, kRuleSource = 12, kRuleDestination = 52;
inline constexpr size_t kRuleSourcePorts = 92, kRuleDestinationPorts = 130, kPortAreaSize = 38;
inline constexpr size_t kRuleAction = 168, kRuleActionSize = 68;
inline constexpr size_t kRuleFlags = 236, kRuleFamily = 237, kRuleFamilyFlags = 239;
inline constexpr size_t kRuleProtocol = 240, kRuleConnection = 242, kRuleTag = 298;
inline constexpr size_t kRuleTagWidth = 32;
// Bits of the flags byte.
inline constexpr uint8_t kHasSource = 0x01, kHasDestination = 0x02, kProtocolDefined = 0x04;
inline constexpr uint8_t kProtocolNegated = 0x08, kLayer3 = 0x10;
inline constexpr unsigned kDirectionShift = 6;
inline constexpr uint8_t kFamilyDerived = 0x20;

// The action record inside the rule, offsets from its start.
inline constexpr size_t kActionTarget = 0, kActionTargetWidth = 64, kActionId = 66;
inline constexpr size_t kActionFlags = 67;
inline constexpr size_t kDnatPort = 40, kDnatPortEnd = 42, kDnatPortFlags = 44;
inline constexpr size_t kDnatPersist = 46;
inline constexpr uint8_t kActionLog = 0x01, kActionNoflow = 0x08;
inline constexpr uint8_t kActionJumpto = 4, kActionSnat = 7, kActionDnat = 8;
inline constexpr uint8_t kActionMacRewrite = 9;

// The 40-byte address record.
inline constexpr size_t kAddressType = 0, kAddressFlags = 2, kAddressPayload = 4;
inline constexpr size_t kAddrSetIdWidth = 36;
enum AddressType : uint16_t {
  kAny = 0,
  kIPv4 = 1,
  kIPv6 = 2,
  kIPv4Range = 3,
  kIPv6Range = 4,
  kIPv4Cidr = 5,
  kIPv6Cidr = 6,
  kEther = 7,
  kEtherRange = 8,
  kEtherMask = 9,
  kAddrSet = 11,
};

// Port area: a u16 header (bits 0-1 direction, bits 3-10 kind), then
// the payload; ports in network order.
inline constexpr size_t kPortPayload = 2;
inline constexpr unsigned kPortKindShift = 3;
inline constexpr uint16_t kSinglePortKind = 1, kPortRangeKind = 2;

}  // namespace Sim::FirewallRecord
