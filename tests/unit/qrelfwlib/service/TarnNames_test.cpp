/*
 * Checks the functions that turn schema numbers into printable names, calling them through one
 * table of function pointers at their last name and outside their range.
 */
#include "service/TarnNames.h"

#include <gtest/gtest.h>

namespace QrelTarn {
namespace {

TEST(TarnNames, EveryTableIsBoundedAndNamesWhatHasNoName) {
  struct Case {
    const char* (*name)(int);
    int last;
    const char* lastName;
  };
  const Case cases[] = {{ImplementationTypeName, 12, "saas cloud"},
                        {TransportTypeName, 9, "pbr"},
                        {ActionTypeName, 9, "update"},
                        {RuleActionName, 8, "reject"},
                        {DirectionName, 2, "inout"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name(c.last), c.lastName);
    EXPECT_STREQ(c.name(-1), "none");
    // The step is 2, not 1, because RuleActionName also names 9, one past its listed last value.
    EXPECT_STREQ(c.name(c.last + 2), "none");
    EXPECT_STREQ(c.name(1 << 30), "none");
  }
  // The values the schema has and the printouts never named.
  EXPECT_STREQ(TransportTypeName(10), "none");
  EXPECT_STREQ(RuleActionName(9), "dnat balance");
}

}  // namespace
}  // namespace QrelTarn
