/*
 * Keeps freed blocks on one linked list per size class and hands them out again, using the general
 * allocator when a list is empty or full or the size is not pooled. The header's inline take and
 * give come here when the thread's pool is not running or cannot serve them.
 */
#include "model/ObjectPool.h"

#include <new>

namespace QrelFirewall {

ObjectPool::~ObjectPool() {
  for (size_t c = 0; c < kClasses; ++c) {
    while (mHeads[c] != nullptr) {
      FreeBlock* block = mHeads[c];
      mHeads[c] = block->next;
      ::operator delete(block);
    }
  }
}

namespace {

// Trivially destroyed, so it can still be read after the pool is gone.
thread_local bool tPoolGone = false;

}  // namespace

ObjectPool* ObjectPool::local() {
  struct ThreadPool {
    ObjectPool pool;
    ThreadPool() { tRunning = &pool; }
    ~ThreadPool() {
      // Runs before the pool member is destroyed, so later calls no longer find it.
      tRunning = nullptr;
      tPoolGone = true;
    }
  };
  // Tested before `holder` is touched, which must not be used once destroyed.
  if (tPoolGone) return nullptr;
  thread_local ThreadPool holder;
  return &holder.pool;
}

void* ObjectPool::takeSlowly(size_t size) {
  ObjectPool* pool = local();
  return pool != nullptr ? pool->allocate(size) : ::operator new(blockSize(size));
}

void ObjectPool::giveSlowly(void* block, size_t size) {
  ObjectPool* pool = local();
  if (pool != nullptr) {
    pool->release(block, size);
  } else if (block != nullptr) {
    ::operator delete(block);
  }
}

void* ObjectPool::allocate(size_t size) {
  if (!pooled(size)) return ::operator new(size);
  void* block = pop(classOf(size));
  // A 30-byte request takes a full 40-byte block, which can later serve 25 to 40 bytes.
  return block != nullptr ? block : ::operator new(blockSize(size));
}

void ObjectPool::release(void* block, size_t size) {
  if (block == nullptr) return;
  if (!pooled(size)) {
    ::operator delete(block);
    return;
  }
  const size_t c = classOf(size);
  if (mCounts[c] >= kMaxKeptPerClass) {
    ::operator delete(block);
    return;
  }
  push(block, c);
}

size_t ObjectPool::kept(size_t size) const {
  if (!pooled(size)) return 0;
  return mCounts[classOf(size)];
}

}  // namespace QrelFirewall
