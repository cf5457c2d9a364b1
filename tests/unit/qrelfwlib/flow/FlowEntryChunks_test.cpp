// The flow table's entry store: entries keep their place and their bytes
// while the store grows chunk by chunk, and release gives everything back.
#include "flow/FlowEntryChunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace QrelFirewall;

namespace {

struct Entry {
  uint64_t id;
  uint8_t bytes[240];  // about a flow record's size
};

Entry entryFor(uint32_t n) {
  Entry entry{};
  entry.id = n * 0x9e3779b97f4a7c15ULL;
  entry.bytes[n % sizeof entry.bytes] = static_cast<uint8_t>(n);
  return entry;
}

TEST(FlowEntryChunks, EntriesStayPutAndIntactThroughGrowth) {
  constexpr uint32_t kCount = 40 * FlowEntryChunks<Entry>::kPerChunk + 17;
  FlowEntryChunks<Entry> store;
  std::vector<const Entry*> places;
  for (uint32_t n = 0; n < kCount; ++n) {
    store.push_back(entryFor(n));
    places.push_back(&store[n]);
  }
  ASSERT_EQ(store.size(), kCount);
  for (uint32_t n = 0; n < kCount; ++n) {
    ASSERT_EQ(&store[n], places[n]) << n;
    const Entry expected = entryFor(n);
    ASSERT_EQ(store[n].id, expected.id) << n;
    ASSERT_EQ(store[n].bytes[n % sizeof expected.bytes], static_cast<uint8_t>(n)) << n;
  }
  store[5].id = 7;  // entries are writable in place
  EXPECT_EQ(store[5].id, 7u);

  store.release();
  EXPECT_TRUE(store.empty());
  store.push_back(entryFor(3));
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].id, entryFor(3).id);
}

TEST(FlowEntryChunks, RoomMadeAheadIsUsedByTheNextEntry) {
  FlowEntryChunks<Entry> store;
  for (uint32_t n = 0; n < 3 * FlowEntryChunks<Entry>::kPerChunk; ++n) {
    store.makeRoomForOne();
    store.makeRoomForOne();  // asking twice is harmless
    store.push_back(entryFor(n));
  }
  for (uint32_t n = 0; n < store.size(); ++n) ASSERT_EQ(store[n].id, entryFor(n).id) << n;
}

}  // namespace
