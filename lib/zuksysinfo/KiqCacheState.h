// The cache backend's process state and its bounds-checked view of the
// mapped file (private to the library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "zuksysinfo/KiqCache.h"

namespace KiqCacheImpl {

struct Module {
  Module* next;
  uint32_t record;  // offset of the module record
  uint32_t id;
  uint32_t capacity;  // size of the two arrays below
  uint32_t* nodes;    // node record offsets by node index, 0 = none
  uint32_t* rows;     // node row offsets by node index, 0 = none
};

struct State {
  uint8_t* map = nullptr;
  size_t length = 0;
  uint32_t header = 0;  // offset of the main header
  Module* modules = nullptr;
  int32_t logLevel = 0;
  bool initialized = false;

  // A structure of `size` bytes at `off` lies inside the file (0 = none).
  bool fits(uint64_t off, uint64_t size) const { return off != 0 && off + size <= length; }
  uint32_t u32(uint64_t off) const { return ByteOrder::LE::get32(map, off); }
  uint64_t u64(uint64_t off) const { return ByteOrder::LE::get64(map, off); }
  // The NUL-terminated text at `off`, or null when it does not end in the file.
  const char* text(uint64_t off) const {
    if (off == 0 || off >= length) return nullptr;
    const void* nul = std::memchr(map + off, 0, length - off);
    return nul ? reinterpret_cast<const char*>(map + off) : nullptr;
  }
};

State& state();

// Prints "<function>():", the text and a newline (also after a text that
// ends in its own) when the log level is at least `level`.
void log(int level, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The module entry of `module`, the node's record and row offsets (0 when
// absent).  KIQ_NOT_FOUND without the module, KIQ_BAD_ARGUMENT for an index
// beyond its capacity.
KIQ_Status lookupNode(uint32_t node, uint32_t module, uint32_t* record, uint32_t* row);

}  // namespace KiqCacheImpl
