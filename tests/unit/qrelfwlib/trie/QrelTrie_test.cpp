/*
 * Exercises the trie through its public calls: creation, insertion, lookup and the text dump. Most
 * tests build a two-way bit trie with bitTrie(), fill it with insertAll() and then compare the
 * items a find collects or the text dumpText() returns; the last one uses letter keys instead.
 * Items are small numbers posing as pointers, so a result shows directly which insert it came
 * from. The trie must be filled before it is searched, and TriePtr releases it when the test or
 * loop pass ends.
 */
#include "trie/QrelTrie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/trie/TrieTestUtil.h"
#include "trie/QrelTrieIP.h"

namespace QrelFirewall {
namespace {

using testing::bitQueueOps;
using testing::dumpText;
using testing::ipv4;
using testing::item;

// Lets a unique_ptr release a trie through TrieDestroy instead of delete, so a test that stops
// early at a failed ASSERT still frees it.
struct TrieDeleter {
  void operator()(Trie_t* trie) const { TrieDestroy(trie); }
};
using TriePtr = std::unique_ptr<Trie_t, TrieDeleter>;

// Two branches because a bit key has one child for 0 and one for 1.
TriePtr bitTrie(bool pool = true, bool replace = false) {
  TrieOps_t ops = bitQueueOps();
  return TriePtr(TrieCreate(2, pool, replace, &ops));
}

struct Insert {
  const char* address;
  unsigned cidr;
  uintptr_t n;
};

// A failed ASSERT here leaves only this helper, not the calling test, which then carries on with
// the inserts made so far.
void insertAll(Trie_t* trie, const std::vector<Insert>& inserts) {
  for (const auto& i : inserts)
    ASSERT_EQ(BitTrieInsertIPv4(trie, ipv4(i.address), i.cidr, item(i.n)), 0) << i.address;
}

TEST(TrieCreate, RefusesBadArguments) {
  // Starts from a full table and clears what the given function names, so each case below lacks
  // one callback and its message can have one cause. The parameter is a plain function pointer, so
  // the lambdas passed in cannot capture.
  auto missing = [](void (*clear)(TrieOps_t&)) {
    TrieOps_t ops = bitQueueOps();
    clear(ops);
    return ops;
  };
  struct {
    unsigned branches;
    TrieOps_t ops;
    bool nullOps;
    const char* line;
  } cases[] = {
      {0, bitQueueOps(), false, "[ERROR] bad branching factor: 0\n"},
      {256, bitQueueOps(), false, "[ERROR] bad branching factor: 256\n"},
      {2, bitQueueOps(), true, "[ERROR] null ops\n"},
      {2, missing([](TrieOps_t& o) { o.compare = nullptr; }), false,
       "[ERROR] null key compare function\n"},
      {2, missing([](TrieOps_t& o) { o.shift = nullptr; }), false,
       "[ERROR] null key shift function\n"},
      {2, missing([](TrieOps_t& o) { o.index = nullptr; }), false,
       "[ERROR] null key index function\n"},
      {2, missing([](TrieOps_t& o) { o.setdata = nullptr; }), false,
       "[ERROR] null setdata function\n"},
      {2, missing([](TrieOps_t& o) { o.freedata = nullptr; }), false,
       "[ERROR] null freedata function\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::LogCapture log;
    EXPECT_EQ(TrieCreate(c.branches, true, false, c.nullOps ? nullptr : &c.ops), nullptr);
    // Comparing the whole list also fails if a refusal logs a second line or none.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
  // The string and alloc callbacks are optional: creation must succeed without them. 255 is also
  // the largest branching factor, as 256 is refused above.
  TrieOps_t ops = missing([](TrieOps_t& o) {
    o.string = nullptr;
    o.alloc = nullptr;
  });
  TriePtr trie(TrieCreate(255, false, false, &ops));
  EXPECT_NE(trie, nullptr);
  // Without a string callback the dump is wholly empty, unlike the " \n" that an empty bit trie
  // gives.
  EXPECT_EQ(dumpText(trie.get()), "");
  // Null must be accepted; the check is simply that the call returns.
  TrieDestroy(nullptr);
}

TEST(TrieDump, ShowsEachLevelsFragments) {
  struct {
    std::vector<Insert> inserts;
    const char* dump;
  } cases[] = {
      {{}, " \n"},
      {{{"10.0.0.0", 8, 1}}, "00001010 \n"},
      {{{"10.0.0.0", 8, 1}, {"192.168.0.0", 16, 2}}, " \n00001010 1100000010101000 \n"},
      {{{"10.0.0.0", 8, 1}, {"10.1.0.0", 16, 2}}, "00001010 \n00000001 \n"},
      {{{"10.0.0.0", 8, 1}, {"10.1.0.0", 16, 2}, {"10.0.0.0", 7, 3}}, "0000101 \n0 \n00000001 \n"},
      {{{"10.0.0.0", 8, 1}, {"11.0.0.0", 8, 2}, {"0.0.0.0", 0, 3}, {"10.0.0.0", 8, 4}},
       "0000101 \n0 1 \n"},
      {{{"128.0.0.0", 1, 1}, {"0.0.0.0", 1, 2}, {"192.0.0.0", 2, 3}}, " \n0 1 \n1 \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dump);
    // Node pooling must not change the shape, so both settings share one expected dump.
    for (bool pool : {false, true}) {
      TriePtr trie = bitTrie(pool);
      insertAll(trie.get(), c.inserts);
      EXPECT_EQ(dumpText(trie.get()), c.dump);
    }
  }
}

TEST(TrieFind, CollectsEveryCoveringPrefixInOrder) {
  TriePtr trie = bitTrie();
  insertAll(trie.get(), {{"0.0.0.0", 0, 1}, {"10.0.0.0", 8, 2}, {"10.1.0.0", 16, 3}});
  struct {
    const char* address;
    unsigned prefix;
    bool exactOnly;
    int status;
    std::vector<uintptr_t> items;
  } cases[] = {
      {"10.1.2.3", 32, false, -1, {1, 2, 3}}, {"10.1.0.0", 16, false, 0, {1, 2, 3}},
      {"10.1.0.0", 16, true, 0, {3}},         {"10.2.0.0", 16, false, -1, {1, 2}},
      {"10.0.0.0", 8, true, 0, {2}},          {"11.0.0.0", 8, false, -1, {1}},
      {"10.0.0.0", 7, false, -1, {1}},        {"10.1.2.3", 24, true, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + "/" + std::to_string(c.prefix));
    TrieQueue_t found;
    TrieKey_t key{};
    uint32_t address = ipv4(c.address);
    // ipv4() returns network byte order, so the raw copy puts the first octet first in the key.
    std::memcpy(key.data, &address, 4);
    key.len = static_cast<uint8_t>(c.prefix);
    EXPECT_EQ(TrieFind(trie.get(), &key, c.exactOnly, &found), c.status);
    std::vector<uintptr_t> got;
    for (const void* p : found) got.push_back(reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(got, c.items);
  }
}

TEST(TrieFind, OnlyInsertedKeysAreStored) {
  TriePtr trie = bitTrie();
  TrieKey_t empty{};
  TrieQueue_t found;
  EXPECT_EQ(TrieFind(trie.get(), &empty, true, &found), -1);
  insertAll(trie.get(), {{"10.0.0.0", 8, 1}, {"11.0.0.0", 8, 2}});
  // 00001010 and 00001011 share seven bits, so the split leaves a node exactly at this /7.
  uint32_t branchPoint = ipv4("10.0.0.0");
  EXPECT_EQ(BitTrieFindIPv4(trie.get(), &branchPoint, 7, &found), -1);
  EXPECT_TRUE(found.empty());
  insertAll(trie.get(), {{"0.0.0.0", 0, 3}});
  EXPECT_EQ(TrieFind(trie.get(), &empty, true, &found), 0);
  EXPECT_EQ(found, TrieQueue_t{item(3)});
}

// The address finds take lengths from 1 to 32 or 1 to 128. Item 1 covers every IPv4 address, so a
// search that ran would have collected it; the empty list shows that the length was refused before
// any search.
TEST(TrieFind, AddressFindsCheckThePrefixLength) {
  TriePtr trie = bitTrie();
  insertAll(trie.get(), {{"0.0.0.0", 0, 1}, {"10.0.0.0", 8, 2}});
  uint32_t address = ipv4("10.0.0.1");
  uint32_t address6[4] = {address, 0, 0, 0};
  TrieQueue_t found;
  EXPECT_EQ(BitTrieFindIPv4(trie.get(), &address, 0, &found), -1);
  EXPECT_EQ(BitTrieFindIPv4(trie.get(), &address, 33, &found), -1);
  EXPECT_EQ(BitTrieFindIPv6(trie.get(), address6, 0, &found), -1);
  EXPECT_EQ(BitTrieFindIPv6(trie.get(), address6, 129, &found), -1);
  EXPECT_EQ(BitTrieFindIP(trie.get(), "10.0.0.0/0", &found), -1);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(BitTrieFindIP(trie.get(), "10.0.0.0/8", &found), 0);
  EXPECT_EQ(found, (TrieQueue_t{item(1), item(2)}));
  // Inserts refuse lengths beyond the address width too, but accept 0, as the first insert of this
  // test shows.
  EXPECT_EQ(BitTrieInsertIPv4(trie.get(), address, 33, item(3)), -1);
  EXPECT_EQ(BitTrieInsertIPv6(trie.get(), address6, 129, item(3)), -1);
}

TEST(TrieInsert, AddressTexts) {
  struct {
    const char* text;
    int status;
    const char* found;  // a text whose exact find must then succeed
  } cases[] = {
      {"10.0.0.0/8", 0, "10.0.0.0/8"},       {"10.9.9.9/255.0.0.0", 0, "10.0.0.0/8"},
      {"192.168.1.5", 0, "192.168.1.5/32"},  {"2001:db8::/32", 0, "2001:db8::/32"},
      {"2001:db8::1", 0, "2001:db8::1/128"}, {"10.0.0.1-10.0.0.5", -1, nullptr},
      {"10.0.0.0/255.0.255.0", -1, nullptr}, {"10.0.0.0/33", -1, nullptr},
      {"not an address", -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TriePtr trie = bitTrie();
    EXPECT_EQ(BitTrieInsertIP(trie.get(), c.text, item(1)), c.status);
    if (c.found) {
      TrieQueue_t found;
      EXPECT_EQ(BitTrieFindIP(trie.get(), c.found, &found), 0);
      EXPECT_EQ(found, TrieQueue_t{item(1)});
    }
  }
}

// Merging appends a new item and keeps a repeated one once, so 1, 2, 1 leaves 1 and 2. Replacing
// keeps the latest, so 3, 4 leaves 4. Either way the items of the shorter prefix come first in the
// result.
TEST(TrieInsert, RepeatedKeysMergeOrReplace) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "merge");
    TriePtr trie = bitTrie(true, replace);
    insertAll(trie.get(), {{"10.0.0.0", 8, 1},
                           {"10.0.0.0", 8, 2},
                           {"10.0.0.0", 8, 1},
                           {"0.0.0.0", 0, 3},
                           {"0.0.0.0", 0, 4}});
    TrieQueue_t found;
    EXPECT_EQ(BitTrieFindIP(trie.get(), "10.0.0.0/8", &found), 0);
    EXPECT_EQ(found, replace ? (TrieQueue_t{item(4), item(1)})
                             : (TrieQueue_t{item(3), item(4), item(1), item(2)}));
  }
}

// "Abc" and "abc" lead to the same node, which collects both items and shows the spelling inserted
// first in the dump.
TEST(TrieInsert, LetterKeysIgnoreCaseAndStayInsideTheirSlots) {
  TrieOps_t ops = testing::strQueueOps();
  TriePtr trie(TrieCreate(26, true, false, &ops));
  auto key = [](const char* text) {
    TrieKey_t k{};
    k.len = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(k.data, text, k.len);
    return k;
  };
  TrieKey_t upper = key("Abc"), lower = key("abc"), ab = key("ab"), zed = key("zed");
  ASSERT_EQ(TrieInsert(trie.get(), &upper, item(1)), 0);
  ASSERT_EQ(TrieInsert(trie.get(), &lower, item(2)), 0);
  ASSERT_EQ(TrieInsert(trie.get(), &zed, item(3)), 0);
  TrieQueue_t found;
  EXPECT_EQ(TrieFind(trie.get(), &upper, true, &found), 0);
  EXPECT_EQ(found, (TrieQueue_t{item(1), item(2)}));
  // "ab" is only the beginning of a stored key, so it is not found.
  EXPECT_EQ(TrieFind(trie.get(), &ab, false, &found), -1);
  EXPECT_EQ(dumpText(trie.get()), " \nAbc zed \n");

  // With three slots "ab" fits but the z of "zed" does not. The insert must fail and leave the
  // trie as it was, which the dump confirms.
  TriePtr narrow(TrieCreate(3, false, false, &ops));
  ASSERT_EQ(TrieInsert(narrow.get(), &ab, item(1)), 0);
  EXPECT_EQ(TrieInsert(narrow.get(), &zed, item(2)), -1);
  EXPECT_EQ(TrieFind(narrow.get(), &zed, false, &found), -1);
  EXPECT_EQ(dumpText(narrow.get()), "ab \n");
}

}  // namespace
}  // namespace QrelFirewall
