// The lookup3 hashes (hashlittle, hashlittle2) on little-endian data.  The key
// is read byte by byte, so any alignment works and nothing past the key's end
// is touched.
#include "support/QrelFWHash.h"

#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"

namespace QrelFirewall {

namespace {

inline uint32_t rot(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c;
  a ^= rot(c, 4);
  c += b;
  b -= a;
  b ^= rot(a, 6);
  a += c;
  c -= b;
  c ^= rot(b, 8);
  b += a;
  a -= c;
  a ^= rot(c, 16);
  c += b;
  b -= a;
  b ^= rot(a, 19);
  a += c;
  c -= b;
  c ^= rot(b, 4);
  b += a;
}

inline void finalMix(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b;
  c -= rot(b, 14);
  a ^= c;
  a -= rot(c, 11);
  b ^= a;
  b -= rot(a, 25);
  c ^= b;
  c -= rot(b, 16);
  a ^= c;
  a -= rot(c, 4);
  b ^= a;
  b -= rot(a, 14);
  c ^= b;
  c -= rot(b, 24);
}

// Up to four bytes as a little-endian word; missing high bytes are zero.
inline uint32_t word(const uint8_t* p, uint32_t n) {
  uint8_t bytes[4] = {};
  std::memcpy(bytes, p, n < 4 ? n : 4);
  return ByteOrder::LE::get32(bytes, 0);
}

}  // namespace

uint64_t hashlittle2(const void* key, uint32_t length, uint32_t primarySeed,
                     uint32_t secondarySeed) {
  const uint8_t* k = static_cast<const uint8_t*>(key);
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + length + primarySeed;
  c += secondarySeed;

  while (length > 12) {
    a += word(k, 4);
    b += word(k + 4, 4);
    c += word(k + 8, 4);
    mix(a, b, c);
    length -= 12;
    k += 12;
  }
  if (length > 0) {
    a += word(k, length);
    if (length > 4) b += word(k + 4, length - 4);
    if (length > 8) c += word(k + 8, length - 8);
    finalMix(a, b, c);
  }
  return static_cast<uint64_t>(c) | (static_cast<uint64_t>(b) << 32);
}

uint32_t hashlittle(const void* key, uint32_t length, uint32_t seed) {
  return static_cast<uint32_t>(hashlittle2(key, length, seed, 0));
}

}  // namespace QrelFirewall
