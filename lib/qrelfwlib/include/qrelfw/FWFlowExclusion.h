// FWFlowExclusion_t: the kernel's 162-byte flow-exclusion record.  Multi-byte
// integers are little-endian unless marked "net" (network byte order); IP
// addresses are in network byte order.
//
//    0 u32 present mask      4 u32 negate mask (same bit positions)
//    8 u8  protocol count    9 u8  ethertype count
//   10 u8[8] protocols      18 u16[4] ethertypes (net)
//   26 source MAC, 32 its mask, 38 destination MAC, 44 its mask (6 bytes each)
//   50 source IP area (32 bytes): IPv4 50 and 54, IPv6 50 and 66
//   82 destination IP area: IPv4 82 and 86, IPv6 82 and 98
//  114/116 source port low/high (net), 118/120 destination port low/high (net)
//  122 source uuid, 138 i32 source index, 142 destination uuid, 158 i32 index
//
// The second IP value is the mask, or the range end when the range bit is set.
// Bit 31 makes both IP items IPv6.  A vNIC item and a VM item share offsets.
#pragma once

#include <cstddef>
#include <cstdint>

struct FWFlowExclusion_t {
  static constexpr size_t kSize = 162;
  static constexpr size_t kPresentOffset = 0;
  static constexpr size_t kNegateOffset = 4;
  static constexpr size_t kProtocolCountOffset = 8;
  static constexpr size_t kEthertypeCountOffset = 9;
  static constexpr size_t kProtocolsOffset = 10;
  static constexpr size_t kMaxProtocols = 8;
  static constexpr size_t kEthertypesOffset = 18;
  static constexpr size_t kMaxEthertypes = 4;
  static constexpr size_t kSrcMacOffset = 26;
  static constexpr size_t kSrcMacMaskOffset = 32;
  static constexpr size_t kDstMacOffset = 38;
  static constexpr size_t kDstMacMaskOffset = 44;
  static constexpr size_t kSrcIpOffset = 50;
  static constexpr size_t kSrcIPv4MaskOffset = 54;
  static constexpr size_t kSrcIPv6MaskOffset = 66;
  static constexpr size_t kDstIpOffset = 82;
  static constexpr size_t kDstIPv4MaskOffset = 86;
  static constexpr size_t kDstIPv6MaskOffset = 98;
  static constexpr size_t kSrcPortLowOffset = 114;
  static constexpr size_t kSrcPortHighOffset = 116;
  static constexpr size_t kDstPortLowOffset = 118;
  static constexpr size_t kDstPortHighOffset = 120;
  static constexpr size_t kSrcUuidOffset = 122;
  static constexpr size_t kSrcIndexOffset = 138;
  static constexpr size_t kDstUuidOffset = 142;
  static constexpr size_t kDstIndexOffset = 158;
  // At most this many records travel in one flow-configuration request.
  static constexpr size_t kMaxRecords = 1024;

  enum Bit : uint32_t {
    kSrcMac = 1u << 0,
    kDstMac = 1u << 1,
    kSrcIp = 1u << 2,
    kSrcIpRange = 1u << 3,
    kDstIp = 1u << 4,
    kDstIpRange = 1u << 5,
    kSrcPort = 1u << 6,
    kDstPort = 1u << 7,
    kEthertypes = 1u << 8,
    kProtocols = 1u << 9,
    kSrcVnic = 1u << 10,
    kDstVnic = 1u << 11,
    kSrcVm = 1u << 12,
    kDstVm = 1u << 13,
    kIPv6 = 1u << 31,
  };

  uint8_t raw[kSize];
};

static_assert(sizeof(FWFlowExclusion_t) == FWFlowExclusion_t::kSize,
              "FWFlowExclusion_t must stay 162 bytes");
