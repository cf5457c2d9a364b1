// FWFlowRecord_t: one flow as the kernel reports it (246 bytes, packed).
// Counters and times are little-endian; the flow id, ethertype, ports and
// addresses are in network order; the TCP states in host order.
//
//    0 u64 flow id (net)     72 u32 exported value   76 u32 start  80 u32 end
//   84 u8 record type 1-6    86 u8 IP protocol       87 u8 family: 2 IPv4, 28 IPv6
//   88 u16 ethertype (net)   90 source MAC           96 destination MAC
//  102/110 u64 packets in/out    118/126 u64 bytes in/out
//  134 u32 rule id  138 u8 direction (1 in, 2 out)  139, 140 u8  141 u8 flags
//  142.. the address area, laid out for IPv4 or IPv6:
//          IPv4                      IPv6
//   source 142 (4)                   142 (16)
//   dest   146                       158
//   middle 150 (zero when absent)    174
//   DPI    154 (24 bytes)            206
//   ports  178 source (ICMP type, code), 180 dest, 182 middle   230, 232, 234
//   184 u16 TCP number, 186/188 TCP states of the two sides    236, 238/240
#pragma once

#include <cstddef>
#include <cstdint>

struct FWFlowRecord_t {
  static constexpr size_t kSize = 246;
  uint8_t raw[kSize];
};
static_assert(sizeof(FWFlowRecord_t) == FWFlowRecord_t::kSize);

namespace QrelFirewall {

namespace FlowRecord {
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
inline constexpr size_t kMacSize = 6;
inline constexpr size_t kPacketsIn = 102;
inline constexpr size_t kPacketsOut = 110;
inline constexpr size_t kBytesIn = 118;
inline constexpr size_t kBytesOut = 126;
inline constexpr size_t kRuleId = 134;
inline constexpr size_t kDirection = 138;
inline constexpr size_t kByte139 = 139;
inline constexpr size_t kByte140 = 140;
inline constexpr size_t kFlags = 141;
inline constexpr size_t kAddressArea = 142;
inline constexpr size_t kDpiSize = 24;

// Offsets of one layout of the address area.
struct AreaLayout {
  size_t addressSize;
  size_t source, dest, middle, dpi;
  size_t sourcePort, destPort, middlePort;
  size_t tcpNumber, stateOneSide, stateOtherSide;
};
inline constexpr AreaLayout kIPv4Area{4, 142, 146, 150, 154, 178, 180, 182, 184, 186, 188};
inline constexpr AreaLayout kIPv6Area{16, 142, 158, 174, 206, 230, 232, 234, 236, 238, 240};

inline constexpr uint8_t kFamilyIPv4 = 2;
inline constexpr uint8_t kFamilyIPv6 = 28;

enum RecordType : uint8_t {
  kActive = 1,
  kInactive = 2,
  kDropped = 3,
  kLayer2Pass = 4,
  kLayer2Drop = 5,
  kRejected = 6,
};
inline constexpr uint8_t kDirectionIn = 1;
inline constexpr uint8_t kDirectionOut = 2;
}  // namespace FlowRecord

// One reading of the address area.  Ports are in host order; the TCP number
// and states as the kernel wrote them.
struct FWFlowAddresses {
  uint8_t source[16];  // IPv4 in the first 4 bytes, the rest zero
  uint8_t dest[16];
  uint8_t middle[16];
  bool hasMiddle;  // the middle address is not all zero
  uint8_t dpi[FlowRecord::kDpiSize];
  uint16_t sourcePort, destPort, middlePort;
  uint8_t icmpType, icmpCode;  // the first two bytes of the source port
  uint16_t tcpNumber;
  uint16_t stateOneSide, stateOtherSide;
};

// Every field of a record, decoded.  The address area is read both ways:
// which reading applies depends on the protocol as well as the family.
struct FWFlowFields {
  uint64_t flowId;  // host order
  uint32_t exportedValue;
  uint32_t startTime, endTime;
  uint8_t recordType, protocol, family;
  uint16_t etherType;  // host order
  uint8_t sourceMac[FlowRecord::kMacSize];
  uint8_t destMac[FlowRecord::kMacSize];
  uint64_t packetsIn, packetsOut, bytesIn, bytesOut;
  uint32_t ruleId;
  uint8_t direction, byte139, byte140, flags;
  uint64_t areaWord;  // the area's first 8 bytes as a little-endian word
  FWFlowAddresses ipv4, ipv6;

  // The reading the family byte names, or null for another family.
  const FWFlowAddresses* byFamily() const {
    if (family == FlowRecord::kFamilyIPv4) return &ipv4;
    if (family == FlowRecord::kFamilyIPv6) return &ipv6;
    return nullptr;
  }
};

FWFlowAddresses decodeFlowAddresses(const FWFlowRecord_t& record,
                                    const FlowRecord::AreaLayout& layout);
FWFlowFields decodeFlowRecord(const FWFlowRecord_t& record);

}  // namespace QrelFirewall
