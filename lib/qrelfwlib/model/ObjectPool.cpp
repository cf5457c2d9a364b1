#include "model/ObjectPool.h"

#include <new>

namespace QrelFirewall {

ObjectPool::~ObjectPool() {
  for (size_t c = 0; c < kClasses; ++c) {
    while (mHeads[c] != nullptr) {
      FreeBlock* block = mHeads[c];
      mHeads[c] = block->next;
      ::operator delete(block, classSize(c));
    }
  }
}

namespace {

// Trivially destroyed, so it can still be read after the pool is gone.
thread_local bool tPoolGone = false;

struct ThreadPool {
  ObjectPool pool;
  ~ThreadPool() { tPoolGone = true; }
};

}  // namespace

ObjectPool* ObjectPool::local() {
  if (tPoolGone) return nullptr;
  thread_local ThreadPool holder;
  return &holder.pool;
}

void* ObjectPool::take(size_t size) {
  ObjectPool* pool = local();
  return pool != nullptr ? pool->allocate(size) : ::operator new(blockSize(size));
}

void ObjectPool::give(void* block, size_t size) {
  ObjectPool* pool = local();
  if (pool != nullptr) {
    pool->release(block, size);
  } else if (block != nullptr) {
    ::operator delete(block, blockSize(size));
  }
}

void* ObjectPool::allocate(size_t size) {
  if (size == 0 || size > kLargestPooled) return ::operator new(size);
  const size_t c = classOf(size);
  FreeBlock* block = mHeads[c];
  if (block == nullptr) return ::operator new(blockSize(size));
  mHeads[c] = block->next;
  --mCounts[c];
  return block;
}

void ObjectPool::release(void* block, size_t size) {
  if (block == nullptr) return;
  if (size == 0 || size > kLargestPooled) {
    ::operator delete(block, size);
    return;
  }
  const size_t c = classOf(size);
  if (mCounts[c] >= kMaxKeptPerClass) {
    ::operator delete(block, blockSize(size));
    return;
  }
  auto* free = static_cast<FreeBlock*>(block);
  free->next = mHeads[c];
  mHeads[c] = free;
  ++mCounts[c];
}

size_t ObjectPool::kept(size_t size) const {
  if (size == 0 || size > kLargestPooled) return 0;
  return mCounts[classOf(size)];
}

}  // namespace QrelFirewall
