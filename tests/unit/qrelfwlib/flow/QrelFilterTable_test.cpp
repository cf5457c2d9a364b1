// The process-wide filter table: tables made by a successful gathering only,
// the first vNIC kept, read-out in name order, live read-out by name, and
// the configuration requests with their error lines.
#include "flow/QrelFilterTable.h"

#include <gtest/gtest.h>

#include "../support/LogCapture.h"
#include "FlowRecords_testutil.h"
#include "flow/FlowAggregationKey.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowExclusion.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// The two ids differ in their first digit, which is enough for a read-out record to show which
// vNIC its table was made with.
constexpr const char* kUuidA = "50123456-789a-bcde-f012-3456789abcde";
constexpr const char* kUuidB = "60123456-789a-bcde-f012-3456789abcde";

// Only the id varies between calls, so records 1 and 2 describe the same endpoints and protocol
// and are told apart by flow id.
FWFlowRecord_t flow(uint64_t id) {
  return FlowRecordBuilder().flowId(id).type(2).protocol(17).family(2).ipv4("1.1.1.1", "2.2.2.2");
}

// The table under test is a process-wide singleton, so whatever a test adds would outlive it.
// TearDown deletes the three names used here; a test that adds another name must extend that list.
class FilterTableTest : public ::testing::Test {
 protected:
  void SetUp() override { FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1); }
  void TearDown() override {
    for (const char* name : {"filter-a", "filter-b", "filter-c"}) filters->deleteFilterFlows(name);
    FW_ResetFeatureFlags();
  }
  // Mode 0 gathers for the ordinary read-out and mode 2 for the live one, which collect reaches
  // with realTime set.
  FWStatus_t add(const char* name, const char* uuid, uint8_t mode = 0) {
    uint32_t recent = 0;
    return filters->addFilterFlows(name, uuid, 1, "kernel-name", 0, 0, mode, &recent);
  }
  std::vector<tarn::FlowRecord> collect(const char* name, bool realTime) {
    std::vector<tarn::FlowRecord> out;
    filters->getFlowRecords(&out, 0, name, realTime);
    return out;
  }

  FlowKernel kernel;
  CQrelFilterTable* filters = CQrelFilterTable::getInstance();
};

TEST_F(FilterTableTest, OneInstance) {
  EXPECT_EQ(filters, CQrelFilterTable::getInstance());
}

TEST_F(FilterTableTest, ATableIsKeptOnlyAfterASuccessfulGathering) {
  kernel.failing = true;
  LogCapture log;
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, add("filter-a", kUuidA));
  EXPECT_TRUE(log.contains("[ERROR] Unable to add flows for filter filter-a\n"));
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, add("filter-a", kUuidA, 2));
  EXPECT_TRUE(log.contains("[ERROR] Unable to add real time flows for filter filter-a\n"));
  // The warning checked next shows that the name is unknown, not merely that its table is empty:
  // neither failed gathering left one behind.
  EXPECT_TRUE(collect("filter-a", true).empty());
  EXPECT_TRUE(log.contains("[WARN] Filter filter-a not found in filter table\n"));
  // The kernel is still failing here, yet the call throws instead of returning the ioctl status,
  // so a bad UUID is reported ahead of the failed request.
  EXPECT_THROW(add("filter-a", "bad uuid"), CInvalidAddressException);

  kernel.failing = false;
  kernel.records = {flow(1)};
  EXPECT_EQ(FW_STATUS_OK, add("filter-a", kUuidA, 2));
  EXPECT_EQ(1u, collect("filter-a", true).size());
}

TEST_F(FilterTableTest, TheFirstVnicStaysAndReadOutGoesInNameOrder) {
  // filter-b is added first but read out last. filter-a gathers flow 1 and then flow 2, both under
  // its first UUID although the second call passes the other one, which makes 2 + 1 = 3 records.
  kernel.records = {flow(1)};
  ASSERT_EQ(FW_STATUS_OK, add("filter-b", kUuidB));
  ASSERT_EQ(FW_STATUS_OK, add("filter-a", kUuidA));
  kernel.records = {flow(2)};
  ASSERT_EQ(FW_STATUS_OK, add("filter-a", kUuidB));  // an existing table keeps its vNIC
  const auto out = collect(nullptr, false);
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(std::string(kUuidA) + ".001", out[0].vnicid());
  EXPECT_EQ(std::string(kUuidA) + ".001", out[1].vnicid());
  EXPECT_EQ(std::string(kUuidB) + ".001", out[2].vnicid());
  // The ordinary read-out consumes what it returns, so repeating it without a new gathering gives
  // nothing.
  EXPECT_TRUE(collect(nullptr, false).empty());
}

TEST_F(FilterTableTest, LiveReadOutNeedsAName) {
  LogCapture log;
  // A null name means all filters in the ordinary read-out, but the live one refuses it with a
  // warning.
  EXPECT_TRUE(collect(nullptr, true).empty());
  EXPECT_TRUE(log.contains("[WARN] Filter name not specified for real time flow\n"));
}

TEST_F(FilterTableTest, DeletingDropsTheTableAndAnUnknownNameIsNoError) {
  kernel.records = {flow(1)};
  ASSERT_EQ(FW_STATUS_OK, add("filter-c", kUuidA, 2));
  ScopedLevel level(FW_LOG_FILTER, 1);
  LogCapture log;
  EXPECT_EQ(FW_STATUS_OK, filters->deleteFilterFlows("filter-c"));
  EXPECT_TRUE(log.contains("Deleting all flows for filter filter-c\n"));
  // Deleting twice is fine, which TearDown relies on when it deletes names that a test never
  // added.
  EXPECT_EQ(FW_STATUS_OK, filters->deleteFilterFlows("filter-c"));
  EXPECT_TRUE(collect("filter-c", true).empty());
}

TEST_F(FilterTableTest, ConfigurationFailuresNameTheFilterAndFlags) {
  uint8_t record[FWFlowExclusion_t::kSize] = {};
  // The flags are the first little-endian word of the record, and the error line below prints them
  // as 0x21.
  ByteOrder::LE::put32(record, 0, 0x21);
  const auto* words = reinterpret_cast<const uint32_t*>(static_cast<const void*>(record));
  EXPECT_EQ(FW_STATUS_OK, filters->configureFlowExclusion("filter-a", words));
  EXPECT_EQ(FW_STATUS_OK, filters->configureFlowCollection("filter-a", 1));
  // No table was added in this test: each configuration call sends one request of its own, whether
  // or not the filter has gathered flows.
  EXPECT_EQ(2u, kernel.requests());
  kernel.failing = true;
  LogCapture log;
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, filters->configureFlowExclusion("filter-a", words));
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, filters->configureFlowCollection("filter-a", 0x10));
  EXPECT_TRUE(
      log.contains("[ERROR] Unable to configure flow exclusion flags 0x21 for filter filter-a\n"));
  EXPECT_TRUE(
      log.contains("[ERROR] Unable to configure flow collection flags 0x10 for filter filter-a\n"));
}

}  // namespace
