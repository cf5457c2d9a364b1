// The trie against a plain list of (prefix, items): random keys with shared
// beginnings, both families, pool and replace on and off, and a failing
// allocation at every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "qrelfwlib/trie/TrieTestUtil.h"
#include "trie/QrelTrie.h"

namespace QrelFirewall {
namespace {

using testing::item;

// The reference: every inserted key, in insertion order, with its items.
class NaivePrefixList {
 public:
  explicit NaivePrefixList(bool replace) : mReplace(replace) {}

  // A repeated key keeps its entry: with replace the new item displaces the old ones, without it
  // the item is appended unless already there. Inserting A and then B under one key leaves B, or A
  // and B.
  void insert(const TrieKey_t& key, const void* value) {
    for (auto& entry : mEntries) {
      if (!sameKey(entry.key, key)) continue;
      if (mReplace) entry.items.clear();
      if (std::find(entry.items.begin(), entry.items.end(), value) == entry.items.end())
        entry.items.push_back(value);
      return;
    }
    mEntries.push_back({key, {value}});
  }

  // Items of every stored prefix of the key, shortest first; whether it is stored.
  bool find(const TrieKey_t& key, TrieQueue_t* found) const {
    // Equal keys share one entry, so the prefixes of a given key all differ in length and the sort
    // has no ties. That makes the expected order of items unambiguous.
    std::vector<const Entry*> covering;
    bool exact = false;
    for (const auto& entry : mEntries) {
      if (entry.key.len > key.len || !samePrefix(entry.key, key, entry.key.len)) continue;
      covering.push_back(&entry);
      exact = exact || entry.key.len == key.len;
    }
    std::sort(covering.begin(), covering.end(),
              [](const Entry* a, const Entry* b) { return a->key.len < b->key.len; });
    for (const Entry* entry : covering)
      found->insert(found->end(), entry->items.begin(), entry->items.end());
    return exact;
  }

 private:
  struct Entry {
    TrieKey_t key;
    TrieQueue_t items;
  };
  static bool bit(const TrieKey_t& key, unsigned i) {
    return (key.data[i / 8] & (0x80u >> (i % 8))) != 0;
  }
  static bool samePrefix(const TrieKey_t& a, const TrieKey_t& b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
      if (bit(a, i) != bit(b, i)) return false;
    return true;
  }
  // Bits beyond the length are ignored, which matters because KeySource leaves random ones there.
  static bool sameKey(const TrieKey_t& a, const TrieKey_t& b) {
    return a.len == b.len && samePrefix(a, b, a.len);
  }

  bool mReplace;
  std::vector<Entry> mEntries;
};

// Keys drawn around a few stems so that they share beginnings, with random
// bits beyond their length.
class KeySource {
 public:
  // Fills four random stems; the seed fixes them and all keys drawn later.
  KeySource(unsigned bits, unsigned seed) : mBits(bits), mRandom(seed) {
    for (auto& stem : mStems)
      for (auto& byte : stem) byte = static_cast<uint8_t>(mRandom());
  }
  TrieKey_t next() {
    TrieKey_t key{};
    const auto& stem = mStems[mRandom() % mStems.size()];
    std::copy(stem.begin(), stem.end(), key.data);
    // Flips up to two bits, so keys from one stem part at random places. A flip can fall beyond
    // the length chosen below and then must not affect the trie.
    for (int flips = mRandom() % 3; flips > 0; --flips) {
      unsigned i = mRandom() % mBits;
      key.data[i / 8] ^= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    // Lengths run from 0 to mBits inclusive, so the empty key, a prefix of every other, occurs
    // too.
    key.len = static_cast<uint8_t>(mRandom() % (mBits + 1));
    return key;
  }

 private:
  unsigned mBits;
  std::mt19937 mRandom;
  std::array<std::array<uint8_t, TrieKey_t::kDataSize>, 4> mStems{};
};

// TrieFind returns 0 only when the key itself is stored, but it collects the items of the covering
// prefixes in either case, so both results are compared.
void expectSameAnswer(Trie_t* trie, const NaivePrefixList& naive, const TrieKey_t& key) {
  TrieQueue_t expected, found;
  bool stored = naive.find(key, &expected);
  EXPECT_EQ(TrieFind(trie, &key, false, &found), stored ? 0 : -1);
  EXPECT_EQ(found, expected);
}

TEST(TrieProperty, MatchesANaivePrefixList) {
  for (unsigned bits : {32u, 128u})
    for (bool pool : {false, true})
      for (bool replace : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << bits << " bits, pool " << pool << ", replace " << replace);
        TrieOps_t ops = testing::bitQueueOps();
        Trie_t* trie = TrieCreate(2, pool, replace, &ops);
        ASSERT_NE(trie, nullptr);
        NaivePrefixList naive(replace);
        // Gives each combination its own seed: 128 to 131 for 32 bits and 512 to 515 for 128 bits.
        KeySource keys(bits, bits * 4 + pool * 2 + replace);
        std::vector<TrieKey_t> inserted;
        for (uintptr_t n = 1; n <= 600; ++n) {
          // Earlier keys come back, so repeated keys are common.
          TrieKey_t key =
              (n % 5 == 0 && !inserted.empty()) ? inserted[n % inserted.size()] : keys.next();
          // Items repeat with a period of 97, so one item turns up under many keys.
          ASSERT_EQ(TrieInsert(trie, &key, item(n % 97 + 1)), 0);
          naive.insert(key, item(n % 97 + 1));
          inserted.push_back(key);
          expectSameAnswer(trie, naive, keys.next());
        }
        // Earlier keys are looked up again at the end, since later inserts may have rearranged the
        // nodes that hold them.
        for (const auto& key : inserted) expectSameAnswer(trie, naive, key);
        TrieDestroy(trie);
      }
}

// An allocator that fails its k-th call and counts what is live.
struct FailingAllocator {
  static inline unsigned calls = 0;
  // Calls count from 1, so 0 means that no call fails.
  static inline unsigned failAt = 0;
  static inline std::set<void*> live;

  static void* alloc(size_t size) {
    if (++calls == failAt) return nullptr;
    void* p = std::malloc(size);
    live.insert(p);
    return p;
  }
  static void release(void* p) {
    // A pointer not in the live set was released twice or did not come from alloc.
    EXPECT_EQ(live.erase(p), 1u);
    std::free(p);
  }
  static void reset(unsigned k) {
    calls = 0;
    failAt = k;
    live.clear();
  }
};

// Inserts a fixed key sequence; returns the number of allocation calls made.
unsigned runWithFailureAt(unsigned k, bool pool, bool replace) {
  // The key sequence below is fixed by its seed, so runs make the same allocation calls up to the
  // k-th, and k picks one particular allocation.
  FailingAllocator::reset(k);
  TrieOps_t ops = testing::bitQueueOps();
  ops.alloc = FailingAllocator::alloc;
  ops.free = FailingAllocator::release;
  Trie_t* trie = TrieCreate(2, pool, replace, &ops);
  // Creation may fail only when its first allocation does, and it must then leave nothing behind.
  if (trie == nullptr) {
    EXPECT_EQ(k, 1u);
    EXPECT_TRUE(FailingAllocator::live.empty());
    return FailingAllocator::calls;
  }
  NaivePrefixList naive(replace);
  KeySource keys(128, 7);
  std::vector<TrieKey_t> inserted;
  for (uintptr_t n = 1; n <= 150; ++n) {
    TrieKey_t key = keys.next();
    if (TrieInsert(trie, &key, item(n)) != 0) {
      // The failing call must be the last one made: the insert gives up at once, and no later
      // insert may fail, since the allocator works again after call k.
      EXPECT_EQ(FailingAllocator::calls, k) << "only the injected failure may fail an insert";
      // The reference did not receive the refused key, so these comparisons show that the trie
      // still answers as before the failed insert.
      for (const auto& earlier : inserted) expectSameAnswer(trie, naive, earlier);
      expectSameAnswer(trie, naive, key);
      // Going on with the remaining keys shows that the trie stays usable after a failure.
      continue;
    }
    naive.insert(key, item(n));
    inserted.push_back(key);
  }
  for (const auto& key : inserted) expectSameAnswer(trie, naive, key);
  TrieDestroy(trie);
  EXPECT_TRUE(FailingAllocator::live.empty()) << FailingAllocator::live.size() << " leaked";
  return FailingAllocator::calls;
}

TEST(TrieProperty, AFailedAllocationChangesNothingAndLeaksNothing) {
  for (bool pool : {false, true})
    for (bool replace : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "pool " << pool << ", replace " << replace);
      // A run without failures counts the allocations, which then bounds the loop over k.
      unsigned total = runWithFailureAt(0, pool, replace);
      // Guards against a loop that tests next to nothing. Without the pool, at least one
      // allocation is expected for each of the 150 inserts; with it, far fewer calls are needed.
      ASSERT_GE(total, pool ? 3u : 150u);
      // Stops at the first failing k, because the following ones would mostly repeat the same
      // report.
      for (unsigned k = 1; k <= total && !HasFailure(); ++k) {
        SCOPED_TRACE(::testing::Message() << "allocation " << k << " fails");
        runWithFailureAt(k, pool, replace);
      }
    }
}

}  // namespace
}  // namespace QrelFirewall
