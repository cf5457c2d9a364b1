// Feature switches: index checks, exact-1 rule of isAnyFeatureOn, reset.
#include "support/QrelFWFeatureFlags.h"

#include <gtest/gtest.h>

#include "qrelfw/FWFeatureFlags.h"

using namespace QrelFirewall;

namespace {

// The flags are shared by the whole process, so each test starts from a reset and leaves both
// flags cleared for whatever runs next.
class FeatureFlags : public ::testing::Test {
 protected:
  void SetUp() override { FW_ResetFeatureFlags(); }
  void TearDown() override { FW_ResetFeatureFlags(); }
};

TEST_F(FeatureFlags, IndexOutsideZeroAndOneOrNullValueGivesFive) {
  uint32_t value = 77;
  for (int index : {-1, 2, 100}) {
    EXPECT_EQ(FW_GetFeatureFlag(index, &value), 5u) << index;
    EXPECT_EQ(FW_SetFeatureFlag(index, 1), 5u) << index;
  }
  // The loop's refused gets must leave the caller's variable alone, so it still holds the 77 it
  // started with.
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(FW_GetFeatureFlag(0, nullptr), 5u);
}

TEST_F(FeatureFlags, ValuesAreStoredAsGivenAndOnlyExactlyOneCountsAsOn) {
  struct Case {
    uint32_t ipfix, flows;
    bool on;
  };
  // The pair 2/1 is on only because of its 1; a 2 or 0xffffffff is stored and read back but never
  // counts.
  const Case cases[] = {{0, 0, false}, {1, 0, true},           {0, 1, true},
                        {2, 0, false}, {0, 0xffffffff, false}, {2, 1, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(FW_SetFeatureFlag(0, c.ipfix), 0u);
    ASSERT_EQ(FW_SetFeatureFlag(1, c.flows), 0u);
    // No case stores 9, so a get that returned 0 without writing its result would fail the
    // comparisons below.
    uint32_t ipfix = 9, flows = 9;
    ASSERT_EQ(FW_GetFeatureFlag(0, &ipfix), 0u);
    ASSERT_EQ(FW_GetFeatureFlag(1, &flows), 0u);
    EXPECT_EQ(ipfix, c.ipfix);
    EXPECT_EQ(flows, c.flows);
    EXPECT_EQ(isAnyFeatureOn(), c.on) << c.ipfix << "/" << c.flows;
  }
}

TEST_F(FeatureFlags, ResetClearsBoth) {
  FW_SetFeatureFlag(0, 1);
  FW_SetFeatureFlag(1, 1);
  EXPECT_EQ(FW_ResetFeatureFlags(), 0u);
  uint32_t value = 9;
  FW_GetFeatureFlag(0, &value);
  EXPECT_EQ(value, 0u);
  FW_GetFeatureFlag(1, &value);
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(isAnyFeatureOn());
}

}  // namespace
