// Recycles the small blocks of firewall objects.  A large script builds and
// frees millions of them, and the general allocator pays for each one; a
// freed block goes on a per-thread list of its size class instead, and the
// next object of that class takes it back.  Blocks stay ordinary allocations,
// so one that is never freed is still a leak the leak checker sees.
#pragma once

#include <cstddef>

// Under the address checker objects keep the general allocator, so that it
// sees every object's lifetime and an injected allocation failure reaches
// every object.
#if defined(__SANITIZE_ADDRESS__)
#define QREL_POOLED_OBJECTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QREL_POOLED_OBJECTS 0
#endif
#endif
#ifndef QREL_POOLED_OBJECTS
#define QREL_POOLED_OBJECTS 1
#endif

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
  static void* take(size_t size) {
    ObjectPool* pool = tRunning;
    void* block = pool != nullptr && pooled(size) ? pool->pop(classOf(size)) : nullptr;
    return block != nullptr ? block : takeSlowly(size);
  }
  static void give(void* block, size_t size) {
    ObjectPool* pool = tRunning;
    if (pool == nullptr || block == nullptr || !pooled(size) ||
        pool->mCounts[classOf(size)] >= kMaxKeptPerClass) {
      giveSlowly(block, size);
      return;
    }
    pool->push(block, classOf(size));
  }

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
  static bool pooled(size_t size) { return size != 0 && size <= kLargestPooled; }
  void* pop(size_t c) {
    FreeBlock* block = mHeads[c];
    if (block == nullptr) return nullptr;
    mHeads[c] = block->next;
    --mCounts[c];
    return block;
  }
  void push(void* block, size_t c) {
    auto* free = static_cast<FreeBlock*>(block);
    free->next = mHeads[c];
    mHeads[c] = free;
    ++mCounts[c];
  }
  static ObjectPool* local();
  static void* takeSlowly(size_t size);
  static void giveSlowly(void* block, size_t size);

  // The running thread's pool once made, until it is gone.
  static inline thread_local ObjectPool* tRunning = nullptr;

  FreeBlock* mHeads[kClasses] = {};
  size_t mCounts[kClasses] = {};
};

}  // namespace QrelFirewall
