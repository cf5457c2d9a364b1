// Bounded field access on the simulated host's side, over the shared
// byte-order primitives.  The model keeps
// its own copy of the record offsets, so a layout slip on either side shows
// up in the end-to-end cases instead of cancelling out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"

namespace Sim::Bytes {

inline uint32_t get32(const std::vector<uint8_t>& b, size_t off) {
  if (off > b.size() || b.size() - off < 4) return 0;
  return ByteOrder::LE::get32(b.data(), off);
}

inline void put16(uint8_t* p, uint16_t v) {
  ByteOrder::LE::put16(p, 0, v);
}
inline void put32(uint8_t* p, uint32_t v) {
  ByteOrder::LE::put32(p, 0, v);
}
inline void put64(uint8_t* p, uint64_t v) {
  ByteOrder::LE::put64(p, 0, v);
}

inline void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  if (off <= b.size() && b.size() - off >= 4) put32(b.data() + off, v);
}

// Text up to the first NUL within [off, off + width).
inline std::string text(const std::vector<uint8_t>& b, size_t off, size_t width) {
  if (off >= b.size()) return {};
  size_t end = off + width < b.size() ? off + width : b.size();
  const uint8_t* p = b.data() + off;
  const void* nul = std::memchr(p, 0, end - off);
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : end - off;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes text NUL-padded into a field; with `fill` the text (padded with 'x')
// takes the whole field and no NUL is left, as a malformed answer would.
inline void putText(uint8_t* p, size_t width, const std::string& s, bool fill = false) {
  std::memset(p, 0, width);
  if (fill) {
    std::memset(p, 'x', width);
    std::memcpy(p, s.data(), s.size() < width ? s.size() : width);
    return;
  }
  std::memcpy(p, s.data(), s.size() < width - 1 ? s.size() : width - 1);
}

}  // namespace Sim::Bytes
