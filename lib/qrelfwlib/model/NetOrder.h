// Network-order (big-endian) 16-bit fields inside otherwise little-endian
// records: TCP/UDP ports and layer-2 ethertypes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall::NET {

inline uint16_t get16(const void* base, size_t off) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + off;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline void put16(void* base, size_t off, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + off;
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

}  // namespace QrelFirewall::NET
