/*
 * Checks the name lookups for config, action and container codes at the edges of their ranges:
 * past its last value the config lookup returns null, while the other two answer "unknown" for a
 * code they do not have.
 */
#include "config/PBNameTables.h"

#include <gtest/gtest.h>

namespace QrelFirewall {
namespace {

TEST(PBNameTables, NamesAndBounds) {
  EXPECT_STREQ(PBCfgTypeName(QREL_CFG_UNKNOWN), "Unknown");
  EXPECT_STREQ(PBCfgTypeName(QREL_CFG_SPOOFGUARD), "SpoofguardSet");
  EXPECT_STREQ(PBCfgTypeName(QREL_CFG_CLEAR_DISCOVERED_VNIC_IP), "ClearDiscoveredVnicIP");
  EXPECT_EQ(PBCfgTypeName(QREL_CFG_TYPE_COUNT), nullptr);
  EXPECT_STREQ(PBActionTypeName(9), "update");
  EXPECT_STREQ(PBActionTypeName(10), "unknown");
  EXPECT_STREQ(PBContainerTypeName(5), "host");
  EXPECT_STREQ(PBContainerTypeName(-1), "unknown");
}

}  // namespace
}  // namespace QrelFirewall
