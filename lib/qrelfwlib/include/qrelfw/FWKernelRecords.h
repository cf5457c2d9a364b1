// Reply entries of the address-set and rule queries, as packed byte images
// exactly as the kernel returns them (little-endian u64 counters at offsets
// that are not always multiples of 8).
//
//   FWAddrValid_t    41 bytes: 0 FWAddress_t; 40 u8 valid count
//   FWAddressStat_t  80 bytes: 0..56 eight u64 packet and byte counters
//                    (in/drop, in/pass, out/drop, out/pass packets, then the
//                    same for bytes); 64 u32 TCP connections; 68 u32 their
//                    high-water mark; 72 u64 uptime
//   FWAddrSetStat_t 124 bytes: 0 36-byte name; 36..60 four u64 packet
//                    counters, 68..92 the four byte counters; 100 u64 matches;
//                    108 u64 misses; 116 u64 uptime
//   FWRuleStat_t     40 bytes: five u64 (evaluations, packets in, packets
//                    out, bytes in, bytes out)
//   FWRuleDlb_t      56 bytes of load-balancing data, not interpreted here
#pragma once

#include <cstddef>
#include <cstdint>

struct FWAddrValid_t {
  static constexpr size_t kSize = 41;
  uint8_t raw[kSize];
};

struct FWAddressStat_t {
  static constexpr size_t kSize = 80;
  uint8_t raw[kSize];
};

struct FWAddrSetStat_t {
  static constexpr size_t kSize = 124;
  uint8_t raw[kSize];
};

struct FWRuleStat_t {
  static constexpr size_t kSize = 40;
  uint8_t raw[kSize];
};

struct FWRuleDlb_t {
  static constexpr size_t kSize = 56;
  uint8_t raw[kSize];
};

static_assert(sizeof(FWAddrValid_t) == 41);
static_assert(sizeof(FWAddressStat_t) == 80);
static_assert(sizeof(FWAddrSetStat_t) == 124);
static_assert(sizeof(FWRuleStat_t) == 40);
static_assert(sizeof(FWRuleDlb_t) == 56);
