// Kernel records for the library-backed handlers' tests, built byte by byte
// from their layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWRecords.h"

namespace records {

constexpr uint8_t kAccept = 1;
constexpr uint8_t kDirectionIn = 0x40;
constexpr uint8_t kDirectionOut = 0x80;

// "rule <id> at <position> in|out ethertype any from any to any accept;"
inline FWRule_t rule(uint32_t id, uint8_t direction = kDirectionIn) {
  FWRule_t r{};
  ByteOrder::LE::put32(r.raw, 0, id);
  r.raw[234] = kAccept;
  r.raw[236] = direction;
  return r;
}

// A rule whose text is 392 characters: two 35-character address sets, two
// sets of 15 ports and a full tag.
inline FWRule_t longRule(uint32_t id) {
  FWRule_t r = rule(id, kDirectionOut);
  r.raw[236] |= 0x10 | 0x04 | 0x03;  // layer 3, protocol defined, both addresses
  r.raw[240] = 6;
  for (size_t address : {12, 52}) {
    ByteOrder::LE::put16(r.raw, address, 11);
    std::memset(r.raw + address + 4, address == 12 ? 'a' : 'b', 35);
  }
  for (size_t ports : {92, 130}) {
    ByteOrder::LE::put16(r.raw, ports, 3 << 3);  // one port set
    r.raw[ports + 2] = 15;
    for (uint16_t i = 0; i < 15; ++i) ByteOrder::BE::put16(r.raw, ports + 4 + 2 * i, 10000 + i);
  }
  std::memset(r.raw + 298, 't', 31);
  return r;
}

inline FWRuleDlb_t dlbState(uint32_t flows, uint32_t now, uint32_t lastUsed, uint16_t minutes,
                            uint16_t family, std::initializer_list<uint8_t> address) {
  FWRuleDlb_t d{};
  ByteOrder::LE::put32(d.raw, 0, flows);
  ByteOrder::LE::put32(d.raw, 4, now);
  ByteOrder::LE::put32(d.raw, 8, lastUsed);
  ByteOrder::LE::put16(d.raw, 12, minutes);
  ByteOrder::LE::put16(d.raw, 16, family);
  size_t at = 20;
  for (uint8_t b : address) d.raw[at++] = b;
  return d;
}

inline FWAddress_t ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  FWAddress_t r{};
  ByteOrder::LE::put16(r.raw, 0, 1);
  r.raw[4] = a;
  r.raw[5] = b;
  r.raw[6] = c;
  r.raw[7] = d;
  return r;
}

// From 1111:2222:...:8888 to 1112:2223:...:8889.
inline FWAddress_t widestIPv6Range() {
  FWAddress_t r{};
  ByteOrder::LE::put16(r.raw, 0, 4);
  for (uint16_t g = 0; g < 8; ++g) {
    ByteOrder::BE::put16(r.raw, 4 + 2 * g, static_cast<uint16_t>(0x1111 * (g + 1)));
    ByteOrder::BE::put16(r.raw, 20 + 2 * g, static_cast<uint16_t>(0x1111 * (g + 1) + 1));
  }
  return r;
}

// Counter k of an 80-byte address statistics entry holds base + k.
inline FWAddressStat_t addressStat(uint64_t base) {
  FWAddressStat_t s{};
  for (size_t k = 0; k < 8; ++k) ByteOrder::LE::put64(s.raw, 8 * k, base + k);
  ByteOrder::LE::put32(s.raw, 64, static_cast<uint32_t>(base + 8));
  ByteOrder::LE::put32(s.raw, 68, static_cast<uint32_t>(base + 9));
  ByteOrder::LE::put64(s.raw, 72, base + 10);
  return s;
}

}  // namespace records
