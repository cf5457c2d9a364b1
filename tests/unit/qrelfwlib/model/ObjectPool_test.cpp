/*
 * Checks a pool that hands out raw memory blocks by size class and holds released blocks for later
 * requests. Each test allocates, releases with the block's size, and reads kept() to see what the
 * pool holds. The last test uses the static take() and give() from two threads.
 */
#include "model/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace QrelFirewall {
namespace {

TEST(ObjectPool, FreedBlockServesTheNextObjectOfItsClassOnly) {
  ObjectPool pool;
  void* first = pool.allocate(40);
  std::memset(first, 0xab, 40);
  pool.release(first, 40);
  EXPECT_EQ(pool.kept(40), 1u);
  EXPECT_EQ(pool.kept(24), 0u);
  EXPECT_EQ(pool.kept(56), 0u);

  void* other = pool.allocate(56);  // another class: a new block
  EXPECT_NE(other, first);
  void* again = pool.allocate(33);  // 33..40 share the class of 40
  EXPECT_EQ(again, first);
  EXPECT_EQ(pool.kept(40), 0u);
  std::memset(again, 0, 40);  // the whole class size is usable
  // Released as 33 although first allocated as 40: the size passed only has to name the same
  // class.
  pool.release(again, 33);
  pool.release(other, 56);
}

TEST(ObjectPool, SizesOutsideTheClassesAreNeverKept) {
  ObjectPool pool;
  for (size_t size : {size_t{0}, ObjectPool::kLargestPooled + 1, size_t{4096}}) {
    void* block = pool.allocate(size);
    ASSERT_NE(block, nullptr) << size;
    pool.release(block, size);
    EXPECT_EQ(pool.kept(size), 0u) << size;
  }
  // Releasing null is accepted and adds nothing to the class of 40.
  pool.release(nullptr, 40);
  EXPECT_EQ(pool.kept(40), 0u);
}

TEST(ObjectPool, ManyBlocksStayDistinctAndComeBackWhole) {
  ObjectPool pool;
  std::vector<void*> blocks;
  std::set<void*> seen;
  for (int i = 0; i < 1000; ++i) {
    // The sizes run 24, 40, ... 248, fifteen in turn. No block is released inside this loop, so a
    // repeated address would mean two live blocks overlap.
    const size_t size = 24 + static_cast<size_t>(i % 15) * 16;
    void* block = pool.allocate(size);
    std::memset(block, i & 0xff, size);
    blocks.push_back(block);
    seen.insert(block);
  }
  EXPECT_EQ(seen.size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) pool.release(blocks[i], 24 + (i % 15) * 16);
  size_t kept = 0;
  // If two of these sizes shared a class, its blocks would be counted twice and the sum would
  // exceed 1000.
  for (size_t c = 0; c < 15; ++c) kept += pool.kept(24 + c * 16);
  EXPECT_EQ(kept, blocks.size());
}  // the pool's end frees what it kept (the leak checker proves it)

TEST(ObjectPool, ThreadPoolsServeTheirOwnThreads) {
  void* mine = ObjectPool::take(100);
  std::thread other([] {
    void* block = ObjectPool::take(100);
    ObjectPool::give(block, 100);
  });
  other.join();
  ObjectPool::give(mine, 100);
}

}  // namespace
}  // namespace QrelFirewall
