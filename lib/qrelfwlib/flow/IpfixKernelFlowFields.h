// Where the exporter finds what it sends in the kernel's 246-byte flow
// record.  Counters and times are little-endian; the flow id, ethertype,
// ports and addresses are already in network order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall::IpfixFlowField {

inline constexpr size_t kRecordSize = 246;

inline constexpr size_t kFlowId = 0;
inline constexpr size_t kExportedValue = 72;
inline constexpr size_t kStartTime = 76;
inline constexpr size_t kEndTime = 80;
inline constexpr size_t kRecordType = 84;
inline constexpr size_t kProtocol = 86;
inline constexpr size_t kFamily = 87;
inline constexpr size_t kEtherType = 88;
inline constexpr size_t kSourceMac = 90;
inline constexpr size_t kDestMac = 96;
inline constexpr size_t kPacketsIn = 102;
inline constexpr size_t kBytesIn = 118;
inline constexpr size_t kRuleId = 134;
inline constexpr size_t kDirection = 138;

inline constexpr size_t kSourceAddress = 142;
inline constexpr size_t kIPv4DestAddress = 146;
inline constexpr size_t kIPv6DestAddress = 158;
inline constexpr size_t kIPv4SourcePort = 178;  // ICMP type, then code
inline constexpr size_t kIPv4DestPort = 180;
inline constexpr size_t kIPv6SourcePort = 230;  // ICMPv6 type, then code
inline constexpr size_t kIPv6DestPort = 232;

inline constexpr uint8_t kFamilyIPv4 = 2;
inline constexpr uint8_t kFamilyIPv6 = 28;

inline constexpr uint8_t kTypeActive = 1;
inline constexpr uint8_t kTypeInactive = 2;
inline constexpr uint8_t kTypeRejected = 6;

inline constexpr uint8_t kDirectionIn = 1;

}  // namespace QrelFirewall::IpfixFlowField
