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

#include "byteorder/ByteOrder.h"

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

  uint16_t type() const { return ByteOrder::LE::get16(raw, kTypeOffset); }
  void setType(uint16_t t) { ByteOrder::LE::put16(raw, kTypeOffset, t); }
  bool negated() const { return (raw[kFlagsOffset] & 1) != 0; }
  void setNegated(bool n) {
    raw[kFlagsOffset] = static_cast<uint8_t>((raw[kFlagsOffset] & ~1u) | (n ? 1u : 0u));
  }
  uint8_t* payload() { return raw + kPayloadOffset; }
  const uint8_t* payload() const { return raw + kPayloadOffset; }
};

static_assert(sizeof(FWAddress_t) == FWAddress_t::kSize, "FWAddress_t must stay 40 bytes");

// Order of address records in sets, the same as the address objects' own
// order: by type, then plain before negated, then by the payload fields of
// the type, each as an unsigned number (IPv4 addresses and the 32-bit words
// of IPv6 addresses in host order):
//   IPv4: address                IPv4 range: last, then first
//   IPv4 CIDR: prefix, address   IPv6: words from the last to the first
//   IPv6 range: last, then first, each as words from the last to the first
//   IPv6 CIDR: prefix, then words from the first to the last
//   MAC: the six bytes           MAC range / mask: first MAC, then the second
//   address-set id: the id text  any: nothing further
// Records equal in all of these are one member of a set.
struct FWAddressLess {
  // -1, 0 or 1 as a sorts before, with or after b.
  static int compareWord(const uint8_t* a, const uint8_t* b) {
    uint32_t x = ByteOrder::BE::get32(a, 0);
    uint32_t y = ByteOrder::BE::get32(b, 0);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  static int compareByte(uint8_t a, uint8_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static int compareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    int c = std::memcmp(a, b, n);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Two IPv6 addresses, word by word in the given direction.
  static int compareIPv6(const uint8_t* a, const uint8_t* b, bool lastWordFirst) {
    for (int k = 0; k < 4; ++k) {
      int i = lastWordFirst ? 3 - k : k;
      if (int c = compareWord(a + 4 * i, b + 4 * i)) return c;
    }
    return 0;
  }
  static int comparePayload(const FWAddress_t& a, const FWAddress_t& b) {
    const uint8_t* p = a.payload();
    const uint8_t* q = b.payload();
    switch (a.type()) {
      case FW_ADDR_ANY:
        return 0;
      case FW_ADDR_IPV4:
        return compareWord(p, q);
      case FW_ADDR_IPV4_RANGE:
        if (int c = compareWord(p + 4, q + 4)) return c;
        return compareWord(p, q);
      case FW_ADDR_IPV4_CIDR:
        if (int c = compareByte(a.raw[FWAddress_t::kIPv4PrefixOffset],
                                b.raw[FWAddress_t::kIPv4PrefixOffset]))
          return c;
        return compareWord(p, q);
      case FW_ADDR_IPV6:
        return compareIPv6(p, q, true);
      case FW_ADDR_IPV6_RANGE:
        if (int c = compareIPv6(p + 16, q + 16, true)) return c;
        return compareIPv6(p, q, true);
      case FW_ADDR_IPV6_CIDR:
        if (int c = compareByte(a.raw[FWAddress_t::kIPv6PrefixOffset],
                                b.raw[FWAddress_t::kIPv6PrefixOffset]))
          return c;
        return compareIPv6(p, q, false);
      case FW_ADDR_ETHER:
        return compareBytes(p, q, 6);
      case FW_ADDR_ETHER_RANGE:
      case FW_ADDR_ETHER_MASK:
        return compareBytes(p, q, 12);
      case FW_ADDR_ADDRSET: {
        int c = strncmp(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(q),
                        FWAddress_t::kPayloadSize);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      default:
        return compareBytes(p, q, FWAddress_t::kPayloadSize);
    }
  }
  bool operator()(const FWAddress_t& a, const FWAddress_t& b) const {
    if (a.type() != b.type()) return a.type() < b.type();
    if (a.negated() != b.negated()) return !a.negated();
    return comparePayload(a, b) < 0;
  }
};

typedef std::set<FWAddress_t, FWAddressLess> FWAddressSet_t;
