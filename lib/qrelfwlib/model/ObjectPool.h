// Recycles the small blocks of firewall objects.  A large script builds and
// frees millions of them, and the general allocator pays for each one; a
// freed block goes on a per-thread list of its size class instead, and the
// next object of that class takes it back.  Blocks stay ordinary allocations,
// so one that is never freed is still a leak the leak checker sees.
#pragma once

#include <cstddef>

namespace QrelFirewall {

class ObjectPool {
 public:
  // Classes of 24, 40, 56, ... bytes: what the general allocator hands out
  // for a request anyway, so pooling wastes no memory.
  static constexpr size_t kGranule = 16;
  static constexpr size_t kSmallest = 24;
  static constexpr size_t kLargestPooled = 264;
  // Blocks a thread keeps per size class; the rest go back at once.
  static constexpr size_t kMaxKeptPerClass = size_t{1} << 20;

  ObjectPool() = default;
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  void* allocate(size_t size);
  void release(void* block, size_t size);
  // Blocks of the class of `size` waiting for reuse.
  size_t kept(size_t size) const;

  // Through the running thread's pool; once that pool is gone (objects freed
  // by exit handlers), straight to the general allocator.
  static void* take(size_t size);
  static void give(void* block, size_t size);

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr size_t kClasses = (kLargestPooled - kSmallest) / kGranule + 1;
  static size_t classOf(size_t size) {
    return size <= kSmallest ? 0 : (size - kSmallest + kGranule - 1) / kGranule;
  }
  static size_t classSize(size_t c) { return kSmallest + c * kGranule; }
  // What the general allocator is asked for: the whole class, so that a block
  // is freed with the size it was made with whichever way it went.
  static size_t blockSize(size_t size) {
    return size == 0 || size > kLargestPooled ? size : classSize(classOf(size));
  }
  static ObjectPool* local();

  FreeBlock* mHeads[kClasses] = {};
  size_t mCounts[kClasses] = {};
};

}  // namespace QrelFirewall
