// FW_SyncFeatureFlags against the simulated host: the collection bit follows
// the switches, the records go back untouched, nothing is written when the
// bit already agrees, and a malformed record length is never written back.
#include <gtest/gtest.h>

#include <string>

#include "byteorder/ByteOrder.h"
#include "model/Faults.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfwlib/kernel/KernelTest.h"

using namespace QrelFirewall::testing;

namespace {

// Two exclusion records, marked 0x11 and 0x22 in their first byte.
std::string hostWithKernelFlags(uint32_t flags) {
  const std::string first = "11" + std::string(322, '0');
  const std::string second = "22" + std::string(320, '0') + "ff";
  return R"({"vms": [], "flowConfig": {"flags": )" + std::to_string(flags) +
         R"(, "exclusions": [")" + first + R"(", ")" + second + R"("]}})";
}

class FeatureSync : public ::testing::Test {
 protected:
  void TearDown() override { FW_ResetFeatureFlags(); }

  void load(uint32_t kernelFlags) {
    sim.host.load(nlohmann::json::parse(hostWithKernelFlags(kernelFlags)));
  }
  const Platform::DeviceCall* lastWrite() {
    return sim.host.journal().lastRequest(Platform::DeviceKind::Qrel, 25);
  }
  uint32_t kernelFlags() { return sim.host.state().flow.hostWide.flags; }

  InProcessHost sim;
};

TEST_F(FeatureSync, CollectionBitFollowsTheSwitches) {
  struct Case {
    uint32_t ipfix, monitoring, kernel, after;
    bool written;
  };
  const Case cases[] = {
      {0, 1, 0x1, 0x0, true},
      {1, 0, 0x8003C501, 0x8003C500, true},
      {0, 0, 0x8003C500, 0x8003C501, true},
      {2, 0, 0x4, 0x5, true},  // only exactly 1 counts as on
      {0, 0, 0x1, 0x1, false},
      {1, 1, 0x0, 0x0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel);
    load(c.kernel);
    FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, c.ipfix);
    FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, c.monitoring);
    ASSERT_EQ(FW_SyncFeatureFlags(), 0u);
    EXPECT_EQ(kernelFlags(), c.after);
    EXPECT_EQ(lastWrite() != nullptr, c.written);
    // The same two records, in order, whether written back or not.
    const auto& records = sim.host.state().flow.hostWide.records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0], 0x11);
    EXPECT_EQ(records[1][0], 0x22);
    EXPECT_EQ(records[1][161], 0xff);
  }
}

TEST_F(FeatureSync, WritesBackOnlyWholeRecordsWithinTheRoom) {
  for (int64_t length : {161, 163, 1024 * 162 + 162, 0x7fffffff}) {
    SCOPED_TRACE(length);
    load(0x1);
    FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
    sim.host.faults().add({Platform::DeviceKind::Qrel, 26, Sim::FaultKind::Count, length});
    EXPECT_EQ(FW_SyncFeatureFlags(), 25u);
    EXPECT_EQ(lastWrite(), nullptr);
    EXPECT_EQ(kernelFlags(), 0x1u);
  }
  // The full room of 1024 records is whole.
  load(0x1);
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
  sim.host.faults().add({Platform::DeviceKind::Qrel, 26, Sim::FaultKind::Count, 1024 * 162});
  EXPECT_EQ(FW_SyncFeatureFlags(), 0u);
  EXPECT_EQ(kernelFlags(), 0x0u);
}

TEST_F(FeatureSync, FailedRequestsGiveNineteen) {
  load(0x1);
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
  sim.host.faults().add({Platform::DeviceKind::Qrel, 26, Sim::FaultKind::Errno, 5});
  EXPECT_EQ(FW_SyncFeatureFlags(), 19u);
  EXPECT_EQ(lastWrite(), nullptr);
  sim.host.faults().add({Platform::DeviceKind::Qrel, 25, Sim::FaultKind::Errno, 5});
  EXPECT_EQ(FW_SyncFeatureFlags(), 19u);
  EXPECT_EQ(kernelFlags(), 0x1u);
}

}  // namespace
