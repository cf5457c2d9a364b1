// Per-filter flow exclusion and collection reach the simulated host; its
// refusals come back as 19 with the entry point's line.
#include <gtest/gtest.h>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFlowRecords.h"
#include "qrelfwlib/kernel/KernelTest.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall::testing;

namespace {

// Each test loads the same one-vNIC host description into a fresh in-process host, so flow
// settings made by one test don't carry into the next.
class FilterFlowConfig : public ::testing::Test {
 protected:
  void SetUp() override { sim.host.load(nlohmann::json::parse(kOneVnicHost)); }
  InProcessHost sim;
};

TEST_F(FilterFlowConfig, ExclusionRecordReachesTheKernelOnlyWhenItExcludesSomething) {
  FWFlowExclusion_t record{};
  // The present word tells which fields of the record count. It is stored little-endian, and the
  // source MAC byte set below goes with this bit.
  ByteOrder::LE::put32(record.raw, FWFlowExclusion_t::kPresentOffset, FWFlowExclusion_t::kSrcMac);
  record.raw[FWFlowExclusion_t::kSrcMacOffset] = 0x42;
  // No filter named: the host-wide configuration.
  ASSERT_EQ(FW_ConfigureFilterFlowExclusion("", &record), 0u);
  const auto& hostWide = sim.host.state().flow.hostWide;
  ASSERT_EQ(hostWide.records.size(), 1u);
  EXPECT_EQ(hostWide.records[0][FWFlowExclusion_t::kSrcMacOffset], 0x42);

  // A zeroed record has no present bit set. The call still succeeds, and the list that held one
  // record is then empty instead of gaining a blank one.
  FWFlowExclusion_t empty{};
  ASSERT_EQ(FW_ConfigureFilterFlowExclusion("", &empty), 0u);
  EXPECT_TRUE(sim.host.state().flow.hostWide.records.empty());
}

TEST_F(FilterFlowConfig, UnknownFilterGivesNineteenWithItsLine) {
  FWFlowExclusion_t record{};
  // The exclusion message prints this word in hex without a prefix, as 300, while the collection
  // message below writes 0x5.
  ByteOrder::LE::put32(record.raw, FWFlowExclusion_t::kPresentOffset, 0x300);
  LogCapture log;
  EXPECT_EQ(FW_ConfigureFilterFlowExclusion("nic-1-eth0-none.9", &record), 19u);
  EXPECT_TRUE(
      log.contains("[ERROR] Error configuring flows config 300 for filter nic-1-eth0-none.9\n"));
  EXPECT_EQ(FW_ConfigureFilterFlowCollection("nic-1-eth0-none.9", 0x5), 19u);
  EXPECT_TRUE(log.contains(
      "[ERROR] Error configuring flow collection flags 0x5 for filter nic-1-eth0-none.9\n"));
}

// Null pointers give 3, distinct from the 19 of a refused request.
TEST_F(FilterFlowConfig, NullArgumentsGiveThree) {
  FWFlowExclusion_t record{};
  EXPECT_EQ(FW_ConfigureFilterFlowExclusion(nullptr, &record), 3u);
  EXPECT_EQ(FW_ConfigureFilterFlowExclusion("f", nullptr), 3u);
  EXPECT_EQ(FW_ConfigureFilterFlowCollection(nullptr, 0), 3u);
}

}  // namespace
