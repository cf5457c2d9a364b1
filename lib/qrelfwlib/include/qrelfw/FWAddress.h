// FWAddress_t: the 40-byte address record that crosses the kernel boundary
// inside rules, rule actions, address-set and spoofguard requests.
//
//   0  u16  record type (FWAddrType_t)
//   2  u8   flags, bit 0 negated
//   3  u8   reserved
//   4  36   payload, by type (addresses in network byte order):
//           1 IPv4 at 4; 2 IPv6 at 4; 3 IPv4 range 4 and 8; 4 IPv6 range 4 and 20;
//           5 IPv4 network at 4, u8 prefix at 8; 6 IPv6 network at 4, u8 prefix at 20;
//           7 MAC at 4; 8 MAC range 4 and 10; 9 MAC and mask 4 and 10;
//           11 address-set id text (36 bytes, NUL-terminated)
//
// The record is plain bytes; read and write its fields at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

enum FWAddrType_t : uint16_t {
  FW_ADDR_ANY = 0,
  FW_ADDR_IPV4 = 1,
  FW_ADDR_IPV6 = 2,
  FW_ADDR_IPV4_RANGE = 3,
  FW_ADDR_IPV6_RANGE = 4,
  FW_ADDR_IPV4_CIDR = 5,
  FW_ADDR_IPV6_CIDR = 6,
  FW_ADDR_ETHER = 7,
  FW_ADDR_ETHER_RANGE = 8,
  FW_ADDR_ETHER_MASK = 9,
  FW_ADDR_VNIC = 10,
  FW_ADDR_ADDRSET = 11,
};

struct FWAddress_t {
  static constexpr size_t kSize = 40;
  static constexpr size_t kTypeOffset = 0;
  static constexpr size_t kFlagsOffset = 2;
  static constexpr size_t kPayloadOffset = 4;
  static constexpr size_t kPayloadSize = 36;
  static constexpr size_t kIPv4PrefixOffset = 8;
  static constexpr size_t kIPv6PrefixOffset = 20;

  uint8_t raw[kSize];

  uint16_t type() const { return static_cast<uint16_t>(raw[0] | (raw[1] << 8)); }
  void setType(uint16_t t) {
    raw[0] = static_cast<uint8_t>(t);
    raw[1] = static_cast<uint8_t>(t >> 8);
  }
  bool negated() const { return (raw[kFlagsOffset] & 1) != 0; }
  void setNegated(bool n) {
    raw[kFlagsOffset] = static_cast<uint8_t>((raw[kFlagsOffset] & ~1u) | (n ? 1u : 0u));
  }
  uint8_t* payload() { return raw + kPayloadOffset; }
  const uint8_t* payload() const { return raw + kPayloadOffset; }
};

static_assert(sizeof(FWAddress_t) == FWAddress_t::kSize, "FWAddress_t must stay 40 bytes");

// Order of address records in sets: by type, then by the payload bytes that
// are significant for that type, as unsigned bytes.  The negate flag takes no
// part, so two records that differ only in it are one member.
struct FWAddressLess {
  static size_t significantBytes(const FWAddress_t& a) {
    switch (a.type()) {
      case FW_ADDR_IPV4:
        return 4;
      case FW_ADDR_IPV6:
        return 16;
      case FW_ADDR_IPV4_RANGE:
        return 8;
      case FW_ADDR_IPV6_RANGE:
        return 32;
      case FW_ADDR_IPV4_CIDR:
        return 5;
      case FW_ADDR_IPV6_CIDR:
        return 17;
      case FW_ADDR_ETHER:
        return 6;
      case FW_ADDR_ETHER_RANGE:
      case FW_ADDR_ETHER_MASK:
        return 12;
      default:
        return FWAddress_t::kPayloadSize;
    }
  }
  bool operator()(const FWAddress_t& a, const FWAddress_t& b) const {
    if (a.type() != b.type()) return a.type() < b.type();
    if (a.type() == FW_ADDR_ADDRSET) {
      return strncmp(reinterpret_cast<const char*>(a.payload()),
                     reinterpret_cast<const char*>(b.payload()), FWAddress_t::kPayloadSize) < 0;
    }
    return std::memcmp(a.payload(), b.payload(), significantBytes(a)) < 0;
  }
};

typedef std::set<FWAddress_t, FWAddressLess> FWAddressSet_t;
