// Explicit byte-order access to fixed-size records: the one home of every
// little-endian and big-endian read and write in the project.
//
// Every record that crosses the kernel boundary, a socket or a file is read
// and written field by field at its documented offset through these helpers,
// never by casting a packed struct over the bytes.  Kernel records are
// little-endian (`LE`); network headers are big-endian (`BE`).  Text fields
// are fixed-width, NUL-padded arrays: `putText` copies at most `maxChars`
// characters and always leaves the rest of the field zero, `getText` stops at
// the first NUL or at the field's width, whichever comes first.
//
// The helpers check no bounds: the caller has checked the record's length
// before it reads or writes a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ByteOrder {

namespace LE {

inline uint8_t get8(const void* base, size_t off) {
  return static_cast<const uint8_t*>(base)[off];
}

inline uint16_t get16(const void* base, size_t off) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + off;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t get32(const void* base, size_t off) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + off;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t get64(const void* base, size_t off) {
  return static_cast<uint64_t>(get32(base, off)) |
         (static_cast<uint64_t>(get32(base, off + 4)) << 32);
}

inline void put8(void* base, size_t off, uint8_t v) {
  static_cast<uint8_t*>(base)[off] = v;
}

inline void put16(void* base, size_t off, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + off;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(void* base, size_t off, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + off;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void put64(void* base, size_t off, uint64_t v) {
  put32(base, off, static_cast<uint32_t>(v));
  put32(base, off + 4, static_cast<uint32_t>(v >> 32));
}

// Addresses of the caller's own buffers travel in 64-bit fields.
inline void putPtr(void* base, size_t off, const void* ptr) {
  put64(base, off, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ptr)));
}

inline void* getPtr(const void* base, size_t off) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(get64(base, off)));
}

// Length of the text in a fixed-width field: up to the first NUL, never past the width.
inline size_t textLen(const void* base, size_t off, size_t width) {
  const char* p = static_cast<const char*>(base) + off;
  const void* nul = std::memchr(p, 0, width);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : width;
}

inline std::string getText(const void* base, size_t off, size_t width) {
  return std::string(static_cast<const char*>(base) + off, textLen(base, off, width));
}

// Zero-fills the field, then copies at most min(maxChars, width - 1) characters.
inline void putText(void* base, size_t off, size_t width, std::string_view text,
                    size_t maxChars = SIZE_MAX) {
  char* p = static_cast<char*>(base) + off;
  std::memset(p, 0, width);
  size_t n = text.size();
  if (n > maxChars) n = maxChars;
  if (n > width - 1) n = width - 1;
  std::memcpy(p, text.data(), n);
}

}  // namespace LE

// Network byte order: the most significant byte first.
namespace BE {

inline uint16_t get16(const void* base, size_t off) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + off;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t get32(const void* base, size_t off) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + off;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline uint64_t get64(const void* base, size_t off) {
  return (static_cast<uint64_t>(get32(base, off)) << 32) | get32(base, off + 4);
}

inline void put16(void* base, size_t off, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + off;
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void put32(void* base, size_t off, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + off;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void put64(void* base, size_t off, uint64_t v) {
  put32(base, off, static_cast<uint32_t>(v >> 32));
  put32(base, off + 4, static_cast<uint32_t>(v));
}

}  // namespace BE

}  // namespace ByteOrder
