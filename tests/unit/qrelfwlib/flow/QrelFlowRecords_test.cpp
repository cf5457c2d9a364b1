// Flow-record pages over test-filled snapshots, the live-flow error message,
// the create calls' refusals, and snapshots gathered through the filter table
// from an in-process kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/QrelFlowRecordsHandle.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowRecords.h"
#include "qrelfwlib/flow/FlowRecords_testutil.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall::testing;

namespace {

// The id is the only thing that differs between these records, so the tests tell them apart by it.
// The fields set here are enough for a record to convert; one with nothing set is refused, as
// IncompleteRecordTakesTheConversionFailure shows.
tarn::FlowRecord completeRecord(int64_t id) {
  tarn::FlowRecord r;
  r.set_rectype(tarn::FlowRecord::ACTIVE_FLOW);
  r.set_vnicid("vnic");
  r.set_direction(tarn::FlowRecord::VNIC_AS_SOURCE);
  r.set_ruleid(7);
  r.set_ethertype(0x800);
  r.set_flowid(id);
  return r;
}

// Appends to whatever the snapshot already holds, with ids counting up from 100, so in a handle
// that was empty before, the record at index i has id 100 + i and expected pages can be read off
// the cursor: start 2 begins at 102.
template <typename Handle>
void fill(Handle* handle, int n) {
  for (int i = 0; i < n; ++i) handle->snapshot.push_back(completeRecord(100 + i));
}

// On a refused call ids stays empty and count stays -1, which no accepted page in these tests
// gives. next is the cursor as the call left it.
struct Page {
  FWStatus_t status;
  std::vector<int64_t> ids;
  int count;
  uint32_t next;
};

template <typename Message, typename Handle, typename Get>
Page getPage(Handle* handle, int maxCount, uint32_t start, Get get) {
  // Both outputs start with values that a refused call must overwrite with null and 0; starting
  // from null would hide a getter that leaves them alone.
  void* data = reinterpret_cast<void*>(0x1);
  uint32_t length = 77;
  uint32_t next = start;
  // The braces matter: list initialisers run left to right, so get has already moved next by the
  // time it is copied into the last member.
  Page page{get(handle, maxCount, &data, &length, &next), {}, -1, next};
  if (page.status != FW_STATUS_OK) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    return page;
  }
  Message message;
  EXPECT_TRUE(message.ParseFromArray(data, static_cast<int>(length)));
  for (const auto& r : message.records()) page.ids.push_back(r.flowid());
  // count comes from the message and isn't the page's size: with 5 records, a start of 2 and a
  // limit of 2, it is 3 while ids holds two.
  page.count = message.count();
  return page;
}

TEST(FlowRecordPages, CursorAndCountsFollowTheSnapshot) {
  struct Case {
    int snapshot, maxCount;
    uint32_t start;
    Page expected;
  };
  // Expected is status, ids, count, next. With {5, 2, 2} three records are left from index 2, so
  // count is 3, the page holds 102 and 103 and next is 4. With {5, 2, 4} the last record goes out
  // and next turns 0, which ends a walk. A negative limit returns no records yet still counts
  // those left, 3 - 1 = 2. A start equal to the size is an accepted empty page; one more is
  // refused.
  const Case cases[] = {
      {5, 2, 0, {0, {100, 101}, 5, 2}},
      {5, 2, 2, {0, {102, 103}, 3, 4}},
      {5, 2, 4, {0, {104}, 1, 0}},
      {4, 2, 2, {0, {102, 103}, 2, 0}},
      {3, 0, 2, {0, {100, 101, 102}, 3, 0}},  // 0: everything, whatever the start
      {3, -1, 1, {0, {}, 2, 0}},
      {3, 2, 3, {0, {}, 0, 0}},
      {3, 2, 4, {3, {}, -1, 4}},  // past the end: refused, cursor kept
      {0, 2, 0, {0, {}, 0, 0}},
      {5, 10, 0, {0, {100, 101, 102, 103, 104}, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.snapshot << "/" << c.maxCount << "@" << c.start);
    FWFlowRecordsHandle aggregated;
    aggregated.message.set_hostid("host");
    aggregated.message.set_status(tarn::FLOWS_STATUS_OK);
    fill(&aggregated, c.snapshot);
    FWLiveRecordsHandle live;
    live.message.set_hostid("host");
    live.message.set_vnicid("vnic");
    live.message.set_status(tarn::FLOWS_STATUS_OK);
    fill(&live, c.snapshot);
    const Page pages[] = {
        getPage<tarn::FlowRecords>(&aggregated, c.maxCount, c.start, FW_GetFlowRecordsBinary),
        getPage<tarn::LiveRecords>(&live, c.maxCount, c.start, FW_GetRealTimeFlowRecordsBinary),
    };
    for (const Page& p : pages) {
      EXPECT_EQ(p.status, c.expected.status);
      EXPECT_EQ(p.ids, c.expected.ids);
      EXPECT_EQ(p.count, c.expected.count);
      EXPECT_EQ(p.next, c.expected.next);
    }
  }
}

// Seven records in pages of three take starts 0, 3 and 6, and the last page hands back 0. Since 0
// is both the first start and the end mark, the condition can only be tested after a page has been
// fetched.
TEST(FlowRecordPages, AWholeWalkSeesEveryRecordOnce) {
  FWFlowRecordsHandle handle;
  handle.message.set_hostid("host");
  handle.message.set_status(tarn::FLOWS_COUNT_EXCEEDED);
  fill(&handle, 7);
  std::vector<int64_t> seen;
  uint32_t start = 0;
  do {
    Page page = getPage<tarn::FlowRecords>(&handle, 3, start, FW_GetFlowRecordsBinary);
    // This has to end the test rather than just record a failure: a refused call keeps its cursor,
    // so the loop could ask for the same page forever.
    ASSERT_EQ(page.status, 0u);
    seen.insert(seen.end(), page.ids.begin(), page.ids.end());
    start = page.next;
  } while (start != 0);
  EXPECT_EQ(seen, (std::vector<int64_t>{100, 101, 102, 103, 104, 105, 106}));
}

TEST(FlowRecordPages, IncompleteRecordTakesTheConversionFailure) {
  FWFlowRecordsHandle handle;
  handle.message.set_hostid("host");
  handle.message.set_status(tarn::FLOWS_STATUS_OK);
  fill(&handle, 1);
  handle.snapshot.push_back(tarn::FlowRecord());  // nothing set
  LogCapture log;
  // A limit of 0 takes in both records, and the empty second one fails the whole page, not only
  // its own entry; getPage also checks that no bytes come back.
  EXPECT_EQ(getPage<tarn::FlowRecords>(&handle, 0, 0, FW_GetFlowRecordsBinary).status, 16u);
  EXPECT_TRUE(log.contains("[ERROR] Failed to convert flow message\n"));
  // The first record alone still pages.
  EXPECT_EQ(getPage<tarn::FlowRecords>(&handle, 1, 0, FW_GetFlowRecordsBinary).ids,
            std::vector<int64_t>{100});
}

TEST(FlowRecordPages, NullArgumentsGiveThree) {
  FWFlowRecordsHandle handle;
  void* data;
  uint32_t length, next = 0;
  EXPECT_EQ(FW_GetFlowRecordsBinary(nullptr, 1, &data, &length, &next), 3u);
  EXPECT_EQ(FW_GetFlowRecordsBinary(&handle, 1, nullptr, &length, &next), 3u);
  EXPECT_EQ(FW_GetFlowRecordsBinary(&handle, 1, &data, nullptr, &next), 3u);
  EXPECT_EQ(FW_GetFlowRecordsBinary(&handle, 1, &data, &length, nullptr), 3u);
  EXPECT_EQ(FW_GetRealTimeFlowRecordsBinary(nullptr, 1, &data, &length, &next), 3u);
  EXPECT_EQ(FW_GetRealTimeFlowErrorMsgBinary(nullptr, &data, &length), 3u);
  EXPECT_EQ(FW_ClearFlowRecords(nullptr), 3u);
  EXPECT_EQ(FW_ClearRealTimeFlowRecords(nullptr), 3u);
}

TEST(FlowErrorMessage, CarriesOnlyTheStatus) {
  struct Case {
    const char* vnic;
    int status;
  };
  // A null vNIC is accepted and reads back as an empty id, unlike a null host, which the
  // create-call test below expects to be refused.
  for (const Case& c : {Case{nullptr, 5}, Case{"501a2b3c-1111-2222-3333-444455556666.001", 8}}) {
    FWLiveRecordsHandle_t handle = nullptr;
    ASSERT_EQ(FW_CreateRealTimeFlowErrorMsg(&handle, c.vnic, "host-1", c.status), 0u);
    void* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(FW_GetRealTimeFlowErrorMsgBinary(handle, &data, &length), 0u);
    tarn::LiveRecords message;
    ASSERT_TRUE(message.ParseFromArray(data, static_cast<int>(length)));
    EXPECT_EQ(message.vnicid(), c.vnic ? c.vnic : "");
    EXPECT_EQ(message.hostid(), "host-1");
    EXPECT_EQ(message.count(), 0);
    EXPECT_EQ(message.records_size(), 0);
    EXPECT_EQ(message.status(), c.status);
    EXPECT_EQ(FW_ClearRealTimeFlowRecords(handle), 0u);
  }
}

TEST(FlowCreateCalls, StatusOutsideOneToEightAndNullArgumentsAreRefused) {
  for (int status : {0, 9, -1, 1000}) {
    FWFlowRecordsHandle_t aggregated = reinterpret_cast<FWFlowRecordsHandle_t>(0x1);
    FWLiveRecordsHandle_t live = nullptr;
    uint32_t total = 0;
    EXPECT_EQ(FW_CreateFlowRecords(&aggregated, &total, 0, "host", status), 3u) << status;
    EXPECT_EQ(FW_CreateRealTimeFlowRecords(&live, "f", "v", "host", status), 3u) << status;
    EXPECT_EQ(FW_CreateRealTimeFlowErrorMsg(&live, "v", "host", status), 3u) << status;
    EXPECT_EQ(live, nullptr);
  }
  FWFlowRecordsHandle_t aggregated = nullptr;
  FWLiveRecordsHandle_t live = nullptr;
  uint32_t total = 0;
  EXPECT_EQ(FW_CreateFlowRecords(nullptr, &total, 0, "host", 1), 3u);
  EXPECT_EQ(FW_CreateFlowRecords(&aggregated, nullptr, 0, "host", 1), 3u);
  EXPECT_EQ(FW_CreateFlowRecords(&aggregated, &total, 0, nullptr, 1), 3u);
  EXPECT_EQ(FW_CreateRealTimeFlowRecords(&live, nullptr, "v", "host", 1), 3u);
  EXPECT_EQ(FW_CreateRealTimeFlowRecords(&live, "f", nullptr, "host", 1), 3u);
  EXPECT_EQ(FW_CreateRealTimeFlowRecords(&live, "f", "v", nullptr, 1), 3u);
  EXPECT_EQ(FW_CreateRealTimeFlowErrorMsg(nullptr, "v", "host", 1), 3u);
  EXPECT_EQ(FW_CreateRealTimeFlowErrorMsg(&live, "v", nullptr, 1), 3u);
}

// The filter table gathers from an in-process kernel; a snapshot drains it.
class GatheredFlows : public ::testing::Test {
 protected:
  // The filter's flows and the feature flags outlive the fixture object, so without this the next
  // test would start with them.
  void TearDown() override {
    FW_DeleteFilterFlows(kFilter);
    FW_ResetFeatureFlags();
  }

  static constexpr const char* kFilter = "nic-7-eth0-ostrel-sfw.2";
  static constexpr const char* kVm = "501a2b3c-1111-2222-3333-444455556666";
  FlowKernel kernel;
};

TEST_F(GatheredFlows, LiveFlowsOfOneFilterPageOut) {
  for (uint64_t id : {1, 2, 3})
    kernel.records.push_back(
        FlowRecordBuilder().flowId(id).type(1).family(2).protocol(6).direction(1).ipv4("10.0.0.1",
                                                                                       "10.0.0.2"));
  // With 2 as the seventh argument the flows end up in the live snapshot; the aggregated tests
  // pass 0 there. The recent count may be null.
  ASSERT_EQ(FW_AddFilterFlows(kFilter, kVm, 1, kFilter, 0, 60, 2, nullptr), 0u);

  FWLiveRecordsHandle_t handle = nullptr;
  ASSERT_EQ(FW_CreateRealTimeFlowRecords(&handle, kFilter, "vnic-1", "host-1", 1), 0u);
  Page page = getPage<tarn::LiveRecords>(handle, 2, 0, FW_GetRealTimeFlowRecordsBinary);
  ASSERT_EQ(page.status, 0u);
  EXPECT_EQ(page.ids.size(), 2u);
  EXPECT_EQ(page.count, 3);
  EXPECT_EQ(page.next, 2u);
  // Cleared before handle is reused below, since it holds the only pointer to this snapshot.
  FW_ClearRealTimeFlowRecords(handle);

  // Taken once: a second snapshot is empty; an unknown filter gives an empty one too.
  for (const char* filter : {kFilter, "nic-8-eth0-ostrel-sfw.2"}) {
    ASSERT_EQ(FW_CreateRealTimeFlowRecords(&handle, filter, "vnic-1", "host-1", 1), 0u);
    EXPECT_EQ(handle->snapshot.size(), 0u);
    FW_ClearRealTimeFlowRecords(handle);
  }
}

TEST_F(GatheredFlows, AggregatedSnapshotCountsEveryFilter) {
  kernel.records.push_back(
      FlowRecordBuilder().flowId(9).type(2).family(2).protocol(17).direction(1).ipv4("10.0.0.1",
                                                                                     "10.0.0.9"));
  uint32_t recent = 99;
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);  // aggregation only while monitoring
  ASSERT_EQ(FW_AddFilterFlows(kFilter, kVm, 1, kFilter, 0, 60, 0, &recent), 0u);
  FWFlowRecordsHandle_t handle = nullptr;
  uint32_t total = 0;
  ASSERT_EQ(FW_CreateFlowRecords(&handle, &total, 0, "host-1", 1), 0u);
  EXPECT_EQ(total, 1u);
  Page page = getPage<tarn::FlowRecords>(handle, 0, 0, FW_GetFlowRecordsBinary);
  EXPECT_EQ(page.count, 1);
  FW_ClearFlowRecords(handle);

  EXPECT_EQ(FW_AddFilterFlows(nullptr, kVm, 1, kFilter, 0, 60, 0, &recent), 3u);
  EXPECT_EQ(FW_AddFilterFlows(kFilter, nullptr, 1, kFilter, 0, 60, 0, &recent), 3u);
  EXPECT_EQ(FW_AddFilterFlows(kFilter, kVm, 1, nullptr, 0, 60, 0, &recent), 3u);
  EXPECT_EQ(FW_DeleteFilterFlows(nullptr), 3u);
}

TEST_F(GatheredFlows, AMaskWithoutRuleOrDirectionStillPagesCompleteRecords) {
  // The two flows share a source and differ in id and rule, so under a by-source mask they fall
  // into one entry.
  for (uint32_t rule : {5, 6})
    kernel.records.push_back(FlowRecordBuilder()
                                 .flowId(rule)
                                 .type(2)
                                 .family(2)
                                 .protocol(17)
                                 .rule(rule)
                                 .direction(1)
                                 .ipv4("10.0.0.1", "10.0.0.9"));
  const uint32_t bySource = 0x80000100;
  uint32_t recent = 0;
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
  ASSERT_EQ(FW_AddFilterFlows(kFilter, kVm, 1, kFilter, bySource, 60, 0, &recent), 0u);
  FWFlowRecordsHandle_t handle = nullptr;
  uint32_t total = 0;
  // The mask has to match the one the flows were gathered with, because reading out with other key
  // bits empties the entries instead of returning them. total counts merged entries, so two flows
  // give 1.
  ASSERT_EQ(FW_CreateFlowRecords(&handle, &total, bySource, "host-1", 1), 0u);
  ASSERT_EQ(total, 1u);
  void* data = nullptr;
  uint32_t length = 0, next = 0;
  ASSERT_EQ(FW_GetFlowRecordsBinary(handle, 0, &data, &length, &next), 0u);
  tarn::FlowRecords message;
  ASSERT_TRUE(message.ParseFromArray(data, static_cast<int>(length)));
  ASSERT_EQ(message.records_size(), 1);
  // The merged entry keeps the rule of the flow that came first, 5, while sessions adds up both.
  EXPECT_EQ(message.records(0).ruleid(), 5);
  EXPECT_EQ(message.records(0).direction(), tarn::FlowRecord::VNIC_AS_DESTINATION);
  EXPECT_EQ(message.records(0).sessions(), 2);
  FW_ClearFlowRecords(handle);
}

TEST_F(GatheredFlows, KernelFailureIsTheGatheringsStatus) {
  kernel.failing = true;
  LogCapture log;
  // The gathering's own status, FW_STATUS_IOCTL_FAILED, comes through the C call unchanged, and
  // the log line names the filter.
  EXPECT_EQ(FW_AddFilterFlows(kFilter, kVm, 1, kFilter, 0, 60, 0, nullptr), 19u);
  EXPECT_TRUE(log.contains("[ERROR] Error adding flows for filter nic-7-eth0-ostrel-sfw.2\n"));
}

}  // namespace
