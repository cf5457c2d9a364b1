// Zeroed heap memory, mostly for the kernel to fill at a size it answered.
// calloc, not a filled vector: its fresh pages cost nothing until written, so
// a size of gigabytes is not touched before the kernel refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Qrelioctl {

struct FreeMemory {
  void operator()(uint8_t* p) const { std::free(p); }
};

using ZeroedBuffer = std::unique_ptr<uint8_t[], FreeMemory>;

// Null when there is no memory for `bytes`.
inline ZeroedBuffer AllocateZeroed(size_t bytes) {
  return ZeroedBuffer(static_cast<uint8_t*>(std::calloc(bytes, 1)));
}

}  // namespace Qrelioctl
