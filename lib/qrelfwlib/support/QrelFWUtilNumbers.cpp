// Numbers, ports, prefix lengths and masks.
#include "support/QrelFWUtilNumbers.h"

#include <arpa/inet.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QrelFirewall {

bool ParseInt(const char* text, int base, int* out) {
  if (text == nullptr || out == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, base);
  // The value is stored before the checks, as callers of old expect.
  *out = static_cast<int>(value);
  if (errno != 0 || end == text || *end != '\0') return false;
  // Where long is wider than int, a base 10 "2147483648" passes strtol without an error and is
  // turned down only here.
  return value >= INT_MIN && value <= INT_MAX;
}

bool string2port(const char* text, int* port) {
  return ParseInt(text, 10, port) && *port >= 0 && *port <= 65535;
}

bool string2portrange(const char* text, int* low, int* high) {
  if (text == nullptr || low == nullptr || high == nullptr) return false;
  std::string copy(text);
  size_t sep = copy.find('-');
  // A '-' anywhere takes precedence over a ':', and its first occurrence splits the text: "80-90"
  // and "80:90" both give 80 and 90.
  if (sep == std::string::npos) sep = copy.find(':');
  if (sep == std::string::npos) return false;
  // string2port would accept a blank or a sign before the number, so "80- 90" has to be refused
  // here. With the separator last, copy[sep + 1] is the terminating '\0', which fails as well.
  if (!std::isdigit(static_cast<unsigned char>(copy[sep + 1]))) return false;
  std::string left = copy.substr(0, sep);
  std::string right = copy.substr(sep + 1);
  if (!string2port(left.c_str(), low) || !string2port(right.c_str(), high)) return false;
  return *low <= *high;
}

bool string2strictportrange(const char* text, int* low, int* high) {
  return string2portrange(text, low, high) && *low < *high;
}

bool ParseNetPortRange(const char* text, uint16_t* low, uint16_t* high) {
  if (text == nullptr || low == nullptr || high == nullptr) return false;
  *low = 0;
  *high = 0;
  int lo = 0, hi = 0;
  // A lone port leaves high at 0: "80" gives low 80 in network order. A range must ascend, so
  // "80-80" fails with both results still 0.
  if (std::strchr(text, '-') == nullptr && std::strchr(text, ':') == nullptr) {
    if (!string2port(text, &lo)) return false;
    *low = htons(static_cast<uint16_t>(lo));
    return true;
  }
  if (!string2strictportrange(text, &lo, &hi)) return false;
  *low = htons(static_cast<uint16_t>(lo));
  *high = htons(static_cast<uint16_t>(hi));
  return true;
}

bool string2ipv4prefix(const char* text, int* prefix) {
  return ParseInt(text, 10, prefix) && *prefix >= 0 && *prefix <= 32;
}

bool string2ipv6prefix(const char* text, int* prefix) {
  return ParseInt(text, 10, prefix) && *prefix >= 0 && *prefix <= 128;
}

bool ipv4prefix2mask(uint32_t prefix, in_addr* mask) {
  if (mask == nullptr || prefix > 32) return false;
  // Shifting 32 bits by 32 is undefined, hence the separate case for prefix 0. Prefix 24 gives ~0u
  // << 8, or 0xffffff00.
  uint32_t bits = prefix == 0 ? 0 : ~0u << (32 - prefix);
  mask->s_addr = htonl(bits);
  return true;
}

bool ipv6prefix2mask(uint32_t prefix, in6_addr* mask) {
  if (mask == nullptr || prefix > 128) return false;
  for (uint32_t i = 0; i < 16; ++i) {
    // Counts the prefix bits left for this byte, without letting the unsigned subtraction wrap.
    // For prefix 20, bytes 0 and 1 are 0xff, byte 2 has 4 bits left and takes the low byte of
    // 0xff00 >> 4, 0xf0, and the rest are 0.
    uint32_t bitsHere = prefix > i * 8 ? prefix - i * 8 : 0;
    if (bitsHere >= 8)
      mask->s6_addr[i] = 0xff;
    else
      mask->s6_addr[i] = static_cast<uint8_t>(0xff00u >> bitsHere);
  }
  return true;
}

namespace {

// Leading one bits of a big-endian byte string; false when a one follows a zero.
bool maskBytes2prefix(const uint8_t* bytes, uint32_t count, uint32_t* prefix) {
  uint32_t ones = 0;
  bool seenZero = false;
  for (uint32_t i = 0; i < count * 8; ++i) {
    bool bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
    if (bit) {
      if (seenZero) return false;
      ++ones;
    } else {
      seenZero = true;
    }
  }
  *prefix = ones;
  return true;
}

}  // namespace

bool ipv4mask2prefix(in_addr mask, uint32_t* prefix) {
  if (prefix == nullptr) return false;
  uint8_t bytes[4];
  // s_addr is in network order, so its bytes in memory already run from the most significant one,
  // whatever the host's order.
  std::memcpy(bytes, &mask.s_addr, 4);
  return maskBytes2prefix(bytes, 4, prefix);
}

bool ipv6mask2prefix(const in6_addr* mask, uint32_t* prefix) {
  if (mask == nullptr || prefix == nullptr) return false;
  return maskBytes2prefix(mask->s6_addr, 16, prefix);
}

uint64_t ntoh64(uint64_t value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(value);
#else
  return value;
#endif
}

// Swapping bytes is its own inverse, so one function serves both directions.
uint64_t hton64(uint64_t value) {
  return ntoh64(value);
}

}  // namespace QrelFirewall
