/*
 * Owns one zeroed block, taken from calloc below 2 MiB and from mmap at or above that size.
 * mMapped records which, and both free and doubleInPlace depend on it. Large blocks are placed by
 * reserving more address space than needed, trimming it to an aligned range and mapping over that
 * range; growth reuses the same reservation step when the block has to move.
 */
#include "flow/FlowIndexCells.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace QrelFirewall {

namespace {

constexpr size_t kLargePage = 2 * 1024 * 1024;

// Rounds up by masking, which needs kLargePage to be a power of two: 0x201000 becomes 0x400000,
// while 0x400000 stays as it is.
uintptr_t alignedUp(uintptr_t address) {
  return (address + kLargePage - 1) & ~(kLargePage - 1);
}

// Address space for bytes on a large-page boundary, mapped PROT_NONE; what
// the caller does not take over is given back.
uintptr_t reserveAligned(size_t bytes) {
  // The extra 2 MiB guarantees that an aligned range of the full size lies somewhere inside. bytes
  // must be a multiple of the page size, as munmap needs a page-aligned start for the tail.
  void* wide = mmap(nullptr, bytes + kLargePage, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (wide == MAP_FAILED) return 0;
  const auto start = reinterpret_cast<uintptr_t>(wide);
  const uintptr_t aligned = alignedUp(start);
  if (aligned != start) munmap(wide, aligned - start);
  const uintptr_t end = start + bytes + kLargePage;
  if (end != aligned + bytes)
    munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  return aligned;
}

}  // namespace

FlowIndexCells::FlowIndexCells(size_t bytes) : mBytes(bytes) {
  if (bytes >= kLargePage) {
    const uintptr_t at = reserveAligned(bytes);
    // MAP_FIXED replaces the reservation in place, so no other mapping can take the range in
    // between.
    void* data = at == 0 ? MAP_FAILED
                         : mmap(reinterpret_cast<void*>(at), bytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (data == MAP_FAILED) {
      // The destructor doesn't run when a constructor throws, so the reservation is given back
      // here.
      if (at != 0) munmap(reinterpret_cast<void*>(at), bytes);
      throw std::bad_alloc();
    }
    madvise(data, bytes, MADV_HUGEPAGE);  // only a hint
    mData = data;
    mMapped = true;
    return;
  }
  mData = std::calloc(1, bytes);
  if (!mData) throw std::bad_alloc();
}

// The source is left null and unmapped, so its destructor ends in a harmless std::free(nullptr).
FlowIndexCells::FlowIndexCells(FlowIndexCells&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mBytes(std::exchange(other.mBytes, 0)),
      mMapped(std::exchange(other.mMapped, false)) {}

FlowIndexCells& FlowIndexCells::operator=(FlowIndexCells&& other) noexcept {
  if (this != &other) {
    free();
    mData = std::exchange(other.mData, nullptr);
    mBytes = std::exchange(other.mBytes, 0);
    mMapped = std::exchange(other.mMapped, false);
  }
  return *this;
}

FlowIndexCells::~FlowIndexCells() {
  free();
}

void FlowIndexCells::free() {
  if (mMapped)
    munmap(mData, mBytes);
  else
    std::free(mData);
  mData = nullptr;
  mBytes = 0;
  mMapped = false;
}

// After success data() may return a new address, so pointers into the block must be taken again.
// Heap blocks always answer false.
bool FlowIndexCells::doubleInPlace() {
  if (!mMapped) return false;
  const size_t bytes = 2 * mBytes;
  // The address space just after the block is often free; otherwise the
  // block moves to a fresh aligned range, its page tables with it.
  void* grown = mremap(mData, mBytes, bytes, 0);
  if (grown == MAP_FAILED) {
    const uintptr_t at = reserveAligned(bytes);
    if (at == 0) return false;
    // MREMAP_FIXED puts the block over the new reservation, which keeps its start on a large-page
    // boundary after the move.
    grown =
        mremap(mData, mBytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(at));
    if (grown == MAP_FAILED) {
      munmap(reinterpret_cast<void*>(at), bytes);
      return false;
    }
  }
  mData = grown;
  mBytes = bytes;
  return true;
}

}  // namespace QrelFirewall
