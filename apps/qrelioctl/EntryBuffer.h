// Room for the entries of a kernel reply, sized by a count the kernel gave.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZeroedBuffer.h"

namespace Qrelioctl {

// Zeroed room for `count` entries of `entrySize` bytes, or null when there is
// no memory for them.  Entries that could not travel in one request (its
// lengths are 32 bits) are never the kernel's to give: no room for those.
inline ZeroedBuffer AllocateEntries(uint32_t count, size_t entrySize) {
  const uint64_t bytes = static_cast<uint64_t>(count) * entrySize;
  if (bytes > UINT32_MAX) return nullptr;
  return AllocateZeroed(static_cast<size_t>(bytes));
}

}  // namespace Qrelioctl
