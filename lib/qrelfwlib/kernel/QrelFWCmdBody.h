// Helpers shared by the command classes' body writers and reply readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"

namespace QrelFirewall::CmdBody {

// False when `size` bytes do not fit the capacity; otherwise zero-fills the
// first `zeroed` bytes and reports `size` as written.
inline bool begin(void* buf, uint32_t capacity, uint32_t size, uint32_t zeroed, uint32_t* written) {
  if (buf == nullptr || capacity < size) return false;
  std::memset(buf, 0, zeroed < size ? zeroed : size);
  if (written) *written = size;
  return true;
}

// Whether header + count entries of `entry` bytes stay within 32 bits.
inline bool fits(uint32_t count, uint32_t entry, uint32_t header) {
  const uint64_t bytes = static_cast<uint64_t>(count) * entry;
  return bytes <= UINT32_MAX - header;
}

// The number of entries a reply reports, never more than the request asked
// for: the reply has room for no more, and what lies past it is not ours.
inline uint32_t returned(const void* reply, size_t off, uint32_t asked) {
  const uint32_t n = ByteOrder::LE::get32(reply, off);
  return n < asked ? n : asked;
}

// A fixed-width name up to its first NUL, never past its field.
inline std::string name(const void* base, size_t off, size_t width) {
  return ByteOrder::LE::getText(base, off, width);
}

// " from <start>" for paged texts; empty for 0.
inline std::string fromText(uint32_t start) {
  return start ? " from " + std::to_string(static_cast<int32_t>(start)) : std::string();
}

}  // namespace QrelFirewall::CmdBody
