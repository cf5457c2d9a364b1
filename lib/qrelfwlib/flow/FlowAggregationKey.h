// The key a flow is aggregated under: a 64-bit hash of a fixed image of the
// fields the aggregation mask selects.  With aggregation off the key is the
// flow id itself and the image stays zero.
//
// Image (84 bytes; kinds, rule id and direction little-endian, ports and
// ethertype in network order as the record holds them):
//    0 u32 source kind (0 none, 1 IPv4, 2 IPv6, 3 MAC)   4 source address (16)
//   20 u32 destination kind                             24 destination address (16)
//   40 u8 protocol  42 u16 source port  44 u16 destination port
//   48 u32 rule id  52 u32 direction  56 u16 ethertype  58 u8 record type  59 DPI (24)
#pragma once

#include <cstdint>
#include <string>

#include "qrelfw/FWFlowRecord.h"

namespace QrelFirewall {

namespace AggregationMask {
inline constexpr uint32_t kOn = 0x80000000;
inline constexpr uint32_t kSource = 0x100;
inline constexpr uint32_t kDest = 0x200;
inline constexpr uint32_t kEtherType = 0x400;
inline constexpr uint32_t kProtocol = 0x800;
inline constexpr uint32_t kSourcePort = 0x1000;
inline constexpr uint32_t kDestPort = 0x2000;
inline constexpr uint32_t kDirection = 0x4000;
inline constexpr uint32_t kRuleId = 0x8000;
inline constexpr uint32_t kRecordType = 0x10000;
inline constexpr uint32_t kDpi = 0x20000;
// A change in these bits makes the aggregated entries incomparable.
inline constexpr uint32_t kKeyBits = 0x8003ff00;
}  // namespace AggregationMask

namespace AggregationImage {
inline constexpr size_t kSize = 84;
inline constexpr size_t kSourceKind = 0;
inline constexpr size_t kSource = 4;
inline constexpr size_t kDestKind = 20;
inline constexpr size_t kDest = 24;
inline constexpr size_t kProtocol = 40;
inline constexpr size_t kSourcePort = 42;
inline constexpr size_t kDestPort = 44;
inline constexpr size_t kRuleId = 48;
inline constexpr size_t kDirection = 52;
inline constexpr size_t kEtherType = 56;
inline constexpr size_t kRecordType = 58;
inline constexpr size_t kDpi = 59;
enum Kind : uint32_t { kNone = 0, kIPv4 = 1, kIPv6 = 2, kMac = 3 };
}  // namespace AggregationImage

struct FWFlowAggregationKey_t {
  uint64_t value;
  uint8_t image[AggregationImage::kSize];
};

FWFlowAggregationKey_t getAggregationKey(const FWFlowRecord_t& record, uint32_t mask);

// The record's flow id as its eight bytes read in host order, unconverted.
uint64_t storedFlowId(const FWFlowRecord_t& record);

// An address of the image as text, or empty for kind 0.
std::string aggregationAddressText(uint32_t kind, const uint8_t* address);

// A debug line naming the key's fields; no caller in the library.
void dumpAggregationKey(const FWFlowAggregationKey_t& key);

}  // namespace QrelFirewall
