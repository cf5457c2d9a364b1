// The flow table's index: values keep the slot they were first filed under
// through growth, whatever their hashes share, and read out in value order.
#include "flow/FlowSlotIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace QrelFirewall;

namespace {

struct ValueSeries {
  const char* name;
  uint64_t (*value)(uint32_t n);
};

// Sequential, byte-swapped like stored flow ids, and differing only in
// high bits: each would crowd a few cells under a weak hash.
const ValueSeries kSeries[] = {
    {"sequential", [](uint32_t n) { return uint64_t{n}; }},
    {"byte-swapped", [](uint32_t n) { return __builtin_bswap64(uint64_t{n}); }},
    {"high bits", [](uint32_t n) { return uint64_t{n} << 40; }},
    {"with zero and all ones",
     [](uint32_t n) { return n == 0   ? 0
                             : n == 1 ? UINT64_MAX
                                      : uint64_t{n} * 0x9e3779b9; }},
};

TEST(FlowSlotIndex, KeepsFirstSlotThroughGrowthAndSortsByValue) {
  constexpr uint32_t kCount = 5000;
  for (const ValueSeries& series : kSeries) {
    SCOPED_TRACE(series.name);
    FlowSlotIndex index;
    for (uint32_t n = 0; n < kCount; ++n) {
      const auto found = index.findOrAdd(series.value(n), n);
      ASSERT_TRUE(found.added);
      ASSERT_EQ(found.slot, n);
    }
    EXPECT_EQ(index.size(), kCount);
    for (uint32_t n = 0; n < kCount; ++n) {
      const auto found = index.findOrAdd(series.value(n), kCount + n);
      ASSERT_FALSE(found.added);
      ASSERT_EQ(found.slot, n);
    }
    EXPECT_EQ(index.size(), kCount);
    const auto sorted = index.sortedByValue();
    ASSERT_EQ(sorted.size(), kCount);
    for (size_t i = 0; i < sorted.size(); ++i) {
      EXPECT_EQ(sorted[i].first, series.value(sorted[i].second));
      if (i > 0) {
        ASSERT_LT(sorted[i - 1].first, sorted[i].first);
      }
    }
  }
}

// Past a few hundred thousand values the cells double where they lie and are
// refiled in place, with values wrapping around the end among them.
TEST(FlowSlotIndex, KeepsEverySlotWhileLargeCellsDoubleInPlace) {
  constexpr uint32_t kCount = 300000;
  for (const ValueSeries& series : kSeries) {
    SCOPED_TRACE(series.name);
    FlowSlotIndex index;
    for (uint32_t n = 0; n < kCount; ++n) ASSERT_TRUE(index.findOrAdd(series.value(n), n).added);
    index.reserve(4 * kCount);  // more than one doubling at once
    ASSERT_TRUE(index.findOrAdd(series.value(kCount), kCount).added);
    for (uint32_t n = 0; n <= kCount; ++n) {
      const auto found = index.findOrAdd(series.value(n), 2 * kCount);
      ASSERT_FALSE(found.added);
      ASSERT_EQ(found.slot, n);
    }
    EXPECT_EQ(index.size(), kCount + 1);
    const auto sorted = index.sortedByValue();  // no value left twice
    ASSERT_EQ(sorted.size(), kCount + 1);
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_LT(sorted[i - 1].first, sorted[i].first);
  }
}

TEST(FlowSlotIndex, ReserveAndReleaseKeepItUsable) {
  FlowSlotIndex index;
  index.prefetch(7);  // nothing to fetch yet
  index.reserve(100);
  EXPECT_TRUE(index.findOrAdd(7, 0).added);
  for (const size_t values : {10000, 600000}) {  // growing keeps what is filed, hint or not
    index.reserve(values);
    EXPECT_EQ(index.findOrAdd(7, 1).slot, 0u);
    EXPECT_TRUE(index.findOrAdd(values, 1).added);
  }
  EXPECT_EQ(index.size(), 3u);
  index.release();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(index.sortedByValue().empty());
  const auto again = index.findOrAdd(7, 3);
  EXPECT_TRUE(again.added);
  EXPECT_EQ(again.slot, 3u);
}

}  // namespace
