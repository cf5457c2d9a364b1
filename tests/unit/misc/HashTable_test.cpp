/*
 * Pins down the hash table's contract: which calls keep, replace or hand out a value, which bucket
 * a key falls into, and how tables behave when threads share them. Small integers cast to pointers
 * serve as keys and values, so nothing is ever read through them. The single-threaded fixture
 * collects what a table passes to its free function in one global list, cleared before each of its
 * tests. The later tests race threads on one table or on its creation, and the last ones expect
 * the process to end.
 */
#include "misc/HashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "misc/HostType.h"

namespace {

// Values given to the free function, in order. It is global because the table takes a plain
// function, and it has no lock, so tables used by several threads must not be given recordFree.
std::vector<void*> g_freed;
void recordFree(void* v) {
  g_freed.push_back(v);
}

void* val(uintptr_t v) {
  return reinterpret_cast<void*>(v);
}

class HashTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed.clear(); }
};

TEST_F(HashTableTest, PresentKeyKeepsItsValueOnInsert) {
  HashTable* ht = HashTable_Alloc(16, HASH_STRING_KEY, recordFree);
  EXPECT_TRUE(HashTable_Insert(ht, "a", val(1)));
  EXPECT_FALSE(HashTable_Insert(ht, "a", val(2)));
  // Returns the value that is in the table after the call: the old one for a present key, the new
  // one for an absent key.
  EXPECT_EQ(HashTable_LookupOrInsert(ht, "a", val(3)), val(1));
  EXPECT_EQ(HashTable_LookupOrInsert(ht, "b", val(4)), val(4));
  void* v = nullptr;
  ASSERT_TRUE(HashTable_Lookup(ht, "a", &v));
  EXPECT_EQ(v, val(1));
  EXPECT_EQ(HashTable_GetNumElements(ht), 2u);
  EXPECT_TRUE(g_freed.empty());
  HashTable_Free(ht);
  // Values 1 and 4 were stored and are freed with the table. The refused 2 and 3 never reach the
  // free function and stay with the caller.
  EXPECT_EQ(g_freed.size(), 2u);
}

TEST_F(HashTableTest, ReplaceAndDeleteHandValuesToTheFreeFunction) {
  HashTable* ht = HashTable_Alloc(8, HASH_INT_KEY, recordFree);
  // Absent: stored, but reported as not replaced.
  EXPECT_FALSE(HashTable_ReplaceOrInsert(ht, val(7), val(70)));
  EXPECT_TRUE(HashTable_ReplaceOrInsert(ht, val(7), val(71)));
  EXPECT_EQ(g_freed, std::vector<void*>{val(70)});
  // The stored value is 71 by now, so the swap from 70 is refused; the next call names 71 and goes
  // through.
  EXPECT_FALSE(HashTable_ReplaceIfEqual(ht, val(7), val(70), val(72)));
  EXPECT_TRUE(HashTable_ReplaceIfEqual(ht, val(7), val(71), val(72)));
  // An absent key is no match even when the expected value is null, and nothing is inserted.
  EXPECT_FALSE(HashTable_ReplaceIfEqual(ht, val(8), val(0), val(1)));
  void* v = nullptr;
  ASSERT_TRUE(HashTable_LookupAndDelete(ht, val(7), &v));
  EXPECT_EQ(v, val(72));  // handed out, not freed
  // The two are 70 and 71, each freed when it was replaced.
  EXPECT_EQ(g_freed.size(), 2u);
  HashTable_Insert(ht, val(9), val(90));
  EXPECT_TRUE(HashTable_Delete(ht, val(9)));
  EXPECT_FALSE(HashTable_Delete(ht, val(9)));
  EXPECT_EQ(g_freed.back(), val(90));
  EXPECT_EQ(HashTable_GetNumElements(ht), 0u);
  HashTable_Free(ht);
}

TEST_F(HashTableTest, OneBucketTableWorksForEveryKeyType) {
  for (uint32_t type : {0u, 1u, 2u}) {
    HashTable* ht = HashTable_Alloc(1, static_cast<int>(type), nullptr);
    const char* keys[] = {"zeta", "alpha", "mid"};
    for (uintptr_t i = 0; i < 3; ++i) {
      // Integer keys travel as the pointer value itself. These lie near the top of the 32-bit
      // range, so the high bits are set too.
      const void* key = type == HASH_INT_KEY ? val(0xFFFFFFF0u + i) : keys[i];
      // With one bucket there are no index bits left, yet each key must still land in bucket 0.
      EXPECT_EQ(HashTable_BucketOf(ht, key), 0u);
      EXPECT_TRUE(HashTable_Insert(ht, key, val(i + 1)));
    }
    EXPECT_EQ(HashTable_GetNumElements(ht), 3u);
    // Within a bucket the newest entry comes first.
    void** values = nullptr;
    uint32_t n = 0;
    HashTable_ValueArray(ht, &values, &n);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(values[0], val(3));
    EXPECT_EQ(values[2], val(1));
    // The array belongs to the caller and is released with free; the values in it still belong to
    // the table.
    free(values);
    HashTable_Free(ht);
  }
}

TEST_F(HashTableTest, StringHashesFoldIntoTheBucketRange) {
  HashTable* ht = HashTable_Alloc(4096, HASH_STRING_KEY | HASH_FLAG_COPYKEY, nullptr);
  std::vector<bool> seen(4096);
  uint32_t distinct = 0;
  for (int i = 0; i < 2000; ++i) {
    // The key lives for one turn of the loop, so the table must hold its own copy. The unsigned
    // product wraps, which spreads the digits.
    std::string key = std::to_string(uint64_t{0x9E3779B97F4A7C15ull} * i);
    uint32_t b = HashTable_BucketOf(ht, key.c_str());
    ASSERT_LT(b, 4096u);
    if (!seen[b]) ++distinct;
    seen[b] = true;
    HashTable_Insert(ht, key.c_str(), val(i + 1));
  }
  EXPECT_GT(distinct, 1000u);  // the fold spreads keys
  // Keys were copied: the caller's buffers are gone, lookups still work.
  void* v = nullptr;
  EXPECT_TRUE(
      HashTable_Lookup(ht, std::to_string(uint64_t{0x9E3779B97F4A7C15ull} * 5).c_str(), &v));
  // Key number 5 was stored with i + 1 = 6.
  EXPECT_EQ(v, val(6));
  HashTable_Free(ht);
}

TEST_F(HashTableTest, BucketsFollowTheHashAndFold) {
  // Worked by hand: "a" hashes to 0x61 rotated right by 27 = 0xC20, which
  // folds over 4 bits to 0xC2, then 0xC ^ 0x2 = 14.
  struct Case {
    uint32_t buckets;
    int keyType;
    const void* key;
    uint32_t bucket;
  } cases[] = {
      {16, HASH_STRING_KEY, "a", 14},
      {16, HASH_STRING_KEY, "ab", 5},
      {16, HASH_ISTRING_KEY, "AB", 5},
      {4096, HASH_STRING_KEY, "vm", 1469},
      {4096, HASH_STRING_KEY, "12345678901234567890", 4056},
      {8, HASH_INT_KEY, val(2), 0},
      {8, HASH_INT_KEY, val(0xFFFFFFF0u), 7},
      {4096, HASH_INT_KEY, val(12345), 952},
  };
  // "ab" goes on from 0xC20: XOR with 0x62 gives 0xC42, and rotating gives 0x18840, whose hex
  // digits combine as 1 ^ 8 ^ 8 ^ 4 ^ 0 = 5. "AB" under case-insensitive keys lands there too, so
  // letters are hashed in lower case.
  for (const Case& c : cases) {
    HashTable* ht = HashTable_Alloc(c.buckets, c.keyType, nullptr);
    EXPECT_EQ(HashTable_BucketOf(ht, c.key), c.bucket) << c.buckets << " " << c.keyType;
    HashTable_Free(ht);
  }
}

TEST_F(HashTableTest, CaseInsensitiveKeysAreOneKey) {
  HashTable* ht = HashTable_Alloc(64, HASH_ISTRING_KEY, nullptr);
  EXPECT_TRUE(HashTable_Insert(ht, "ABC", val(1)));
  EXPECT_FALSE(HashTable_Insert(ht, "abc", val(2)));
  void* v = nullptr;
  EXPECT_TRUE(HashTable_Lookup(ht, "aBc", &v));
  EXPECT_EQ(v, val(1));
  HashTable_Free(ht);
}

TEST_F(HashTableTest, WalksInBucketOrderAndStopAtTheFirstNonZeroResult) {
  HashTable* ht = HashTable_Alloc(16, HASH_INT_KEY, nullptr);
  for (uintptr_t k = 1; k <= 10; ++k) HashTable_Insert(ht, val(k), val(k * 10));
  const void** keys = nullptr;
  uint32_t n = 0;
  HashTable_KeyArray(ht, &keys, &n);
  ASSERT_EQ(n, 10u);
  // Order inside a bucket is left open here; just the bucket numbers must not go down.
  for (uint32_t i = 1; i < n; ++i)
    EXPECT_LE(HashTable_BucketOf(ht, keys[i - 1]), HashTable_BucketOf(ht, keys[i]));
  int visited = 0;
  int rc = HashTable_ForEach(
      ht,
      [](const void*, void*, void* data) {
        int* count = static_cast<int*>(data);
        // The fourth visit returns 42, which ends the walk with six entries unseen and becomes the
        // result of the whole call.
        return ++*count == 4 ? 42 : 0;
      },
      &visited);
  EXPECT_EQ(rc, 42);
  EXPECT_EQ(visited, 4);
  free(keys);
  HashTable_Clear(ht);
  // On an empty table the call sets the pointer to null, which matters here because keys still
  // holds the address just freed.
  HashTable_KeyArray(ht, &keys, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(keys, nullptr);
  HashTable_Free(ht);
}

TEST_F(HashTableTest, ParallelAtomicInsertionsLoseNothing) {
  // Static, so the threads reach it without a capture, and null at first, so that one of them
  // creates the table.
  static HashTable* slot = nullptr;
  std::vector<std::thread> threads;
  std::vector<HashTable*> seen(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &seen] {
      HashTable* ht = HashTable_AllocOnce(&slot, 2, HASH_INT_KEY | HASH_FLAG_ATOMIC, nullptr);
      seen[t] = ht;
      // The key ranges do not overlap: thread 0 uses 1 to 500, thread 1 uses 1001 to 1500. Two
      // buckets for 2000 keys make the threads meet in the same chains all the time.
      for (uintptr_t k = 0; k < 500; ++k) HashTable_Insert(ht, val(t * 1000 + k + 1), val(1));
    });
  }
  for (auto& th : threads) th.join();
  for (HashTable* ht : seen) EXPECT_EQ(ht, slot);
  EXPECT_EQ(HashTable_GetNumElements(slot), 2000u);
  for (uintptr_t t = 0; t < 4; ++t)
    for (uintptr_t k = 0; k < 500; ++k)
      ASSERT_TRUE(HashTable_Lookup(slot, val(t * 1000 + k + 1), nullptr));
  HashTable_Free(slot);
  // Cleared so that a repeated run in the same process does not pick up the freed table.
  slot = nullptr;
}

// The first atomic tables of a process set the fence switch: two threads
// make theirs at the same moment, with the switch not yet set (as in a
// fresh process), round after round.  Both get the one table of the slot,
// and the switch ends set, and set alike, whoever stored it.
struct FirstTablePair {
  const char* name;
  bool firstOnce, secondOnce;  // HashTable_AllocOnce on the shared slot, else a table of its own
};

// GoogleTest finds this by its name and shows the pair's name in messages instead of its raw
// bytes.
void PrintTo(const FirstTablePair& pair, std::ostream* os) {
  *os << pair.name;
}

class FirstAtomicTables : public ::testing::TestWithParam<FirstTablePair> {};

TEST_P(FirstAtomicTables, OneTableOneSwitch) {
  constexpr int kRounds = 200;
  const FirstTablePair& pair = GetParam();
  // Sets the switch once without a race, which gives the value that each round must arrive at
  // again.
  AtomicFenceInit();
  const uint8_t fence = AtomicUseFence;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Clears the flag before the second thread exists, so both threads find the switch unset.
    __atomic_store_n(&atomicFenceInitialized, 0, __ATOMIC_RELEASE);
    HashTable* slot = nullptr;
    const auto make = [&slot](bool once) {
      constexpr int kFlags = HASH_INT_KEY | HASH_FLAG_ATOMIC;
      return once ? HashTable_AllocOnce(&slot, 4, kFlags, nullptr)
                  : HashTable_Alloc(4, kFlags, nullptr);
    };
    // Holds both threads until the two have arrived, so that their allocations overlap as far as
    // possible.
    std::latch start(2);
    HashTable* second = nullptr;
    std::thread other([&] {
      start.arrive_and_wait();
      second = make(pair.secondOnce);
    });
    start.arrive_and_wait();
    HashTable* first = make(pair.firstOnce);
    other.join();
    const bool oneTable = !pair.firstOnce || !pair.secondOnce || first == second;
    // Failures are counted and not asserted, so each round goes on to free its tables and a rare
    // race shows as a number of rounds.
    if (!oneTable || atomicFenceInitialized != 1 || AtomicUseFence != fence) ++failed;
    // A table made by HashTable_Alloc belongs to its maker. The slot's table may be in both first
    // and second, so it is freed once, through the slot.
    if (!pair.firstOnce) HashTable_Free(first);
    if (!pair.secondOnce) HashTable_Free(second);
    if (slot != nullptr) HashTable_Free(slot);
  }
  EXPECT_EQ(failed, 0) << failed << " of " << kRounds << " rounds";
}

const FirstTablePair kFirstTablePairs[] = {
    {"AllocOnce_AllocOnce", true, true},
    {"Alloc_AllocOnce", false, true},
    {"Alloc_Alloc", false, false},
};

INSTANTIATE_TEST_SUITE_P(Pairs, FirstAtomicTables, ::testing::ValuesIn(kFirstTablePairs),
                         [](const ::testing::TestParamInfo<FirstTablePair>& info) {
                           // Becomes part of the test's name, so the names may hold letters,
                           // digits and underscores only.
                           return std::string(info.param.name);
                         });

TEST(HashTableDeathTest, BucketCountMustBeAPowerOfTwo) {
  EXPECT_DEATH(HashTable_Alloc(100, HASH_STRING_KEY, nullptr),
               "HashTable_Alloc only takes powers of 2");
  // Zero needs its own case: the common test n & (n - 1) gives 0 for it, just as for a power of
  // two.
  EXPECT_DEATH(HashTable_Alloc(0, HASH_STRING_KEY, nullptr),
               "HashTable_Alloc only takes powers of 2");
}

TEST(HashTableDeathTest, UnknownKeyTypeEndsTheProcess) {
  // Allocation takes the unknown type without complaint; it is the first insertion that ends the
  // process. That happens in the death test's child, so the table here is intact and still has to
  // be freed.
  HashTable* ht = HashTable_Alloc(4, 5, nullptr);
  EXPECT_DEATH(HashTable_Insert(ht, "x", nullptr), "NOT_REACHED .*HashTable");
  HashTable_Free(ht);
}

}  // namespace
