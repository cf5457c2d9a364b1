// A flow table against an in-process kernel: gathering, aggregation by mask,
// the entry limit, modes, the feature switches and the IPFIX hand-off, and
// live records.
#include "flow/QrelFlowTable.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <set>
#include <string>

#include "../support/LogCapture.h"
#include "FlowRecords_testutil.h"
#include "flow/FlowAggregationKey.h"
#include "flow/FlowBatchHandOff.h"
#include "qrelfw/FWFeatureFlags.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
namespace Mask = AggregationMask;

namespace {

constexpr const char* kUuid = "50123456-789a-bcde-f012-3456789abcde";
constexpr const char* kVnicId = "50123456-789a-bcde-f012-3456789abcde.002";
// Comes to 0x80000100, the value the log messages below show.
constexpr uint32_t kBySource = Mask::kOn | Mask::kSource;

uint32_t now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(tv.tv_sec);
}

// The destination is fixed, so the source alone decides whether two flows merge under kBySource.
// Each brings 100 bytes in, which makes merged sums easy to read, and the default start of 1 is
// far too old to count as recent.
FWFlowRecord_t flow(uint64_t id, const char* source, uint8_t type = 2, uint32_t start = 1) {
  return FlowRecordBuilder()
      .flowId(id)
      .type(type)
      .protocol(6)
      .family(2)
      .ipv4(source, "10.9.9.9")
      .times(start, start + 1)
      .counters(1, 1, 100, 100);
}

// The hand-off is a plain function pointer with no context argument, so what it saw has to be
// static. count and vnic describe the last batch only; calls adds up.
struct BatchSeen {
  static inline uint32_t calls = 0, count = 0;
  static inline std::string vnic;
  static uint32_t take(const FWFlowRecord_t*, uint32_t n, const char* text) {
    ++calls, count = n, vnic = text;
    return 0;
  }
};

class FlowTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
    FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
    BatchSeen::calls = BatchSeen::count = 0;
    setFlowBatchHandOff(&BatchSeen::take);
  }
  // Flags and hand-off are not part of the fixture object and would carry over into later tests.
  void TearDown() override {
    FW_ResetFeatureFlags();
    setFlowBatchHandOff(nullptr);
  }

  // Mind the order: mode comes before interval here but after it in addFlows. recent starts at
  // 999, so a 0 seen afterwards was written by the call.
  FWStatus_t add(uint32_t mask, uint8_t mode = 0, uint8_t interval = 0) {
    recent = 999;
    return table.addFlows("kernel-filter", mask, interval, mode, &recent);
  }
  // Reading out empties the table, and a mask with other key bits than the last gathering's gives
  // nothing.
  std::vector<tarn::FlowRecord> drain(uint32_t mask) {
    std::vector<tarn::FlowRecord> out;
    table.getFlowRecords(&out, mask);
    return out;
  }

  FlowKernel kernel;
  CQrelFlowTable table{kUuid, 2};
  uint32_t recent = 0;
};

TEST(FlowTableVnic, CanonicalOrSpacedUuidNamesTheVnic) {
  EXPECT_EQ(kVnicId, CQrelFlowTable(kUuid, 2).vnicId());
  EXPECT_EQ(kVnicId, CQrelFlowTable("50 12 34 56 78 9a bc de-f0 12 34 56 78 9a bc de", 2).vnicId());
  EXPECT_THROW(CQrelFlowTable("not-a-uuid", 2), CInvalidAddressException);
}

TEST_F(FlowTableTest, TheKernelIsAskedForTheTablesVnicAndTheKernelFilter) {
  kernel.records = {flow(1, "10.0.0.1")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  // One gathering is two requests, the counts first and then the records.
  ASSERT_EQ(2u, kernel.requests());
  const uint8_t* block = kernel.call(0).block.data();
  EXPECT_EQ("kernel-filter", ByteOrder::LE::getText(block, FlowQuery::kFilterName, 100));
  EXPECT_EQ(kUuid, ByteOrder::LE::getText(block, FlowQuery::kPort, 64));
  EXPECT_EQ(0x01000002u, ByteOrder::LE::get32(block, FlowQuery::kPort + 96));
}

TEST_F(FlowTableTest, ZeroCountsNeedNoSecondRequestAndChangeNothing) {
  kernel.records = {flow(1, "10.0.0.1")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  kernel.records.clear();
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1);
  // The count request alone makes the third one in total. Since nothing was gathered, 0x1234 isn't
  // taken over as the mask, the export isn't called although it is on, and the earlier entry
  // stays.
  EXPECT_EQ(FW_STATUS_OK, add(0x1234));
  EXPECT_EQ(3u, kernel.requests());
  EXPECT_EQ(0u, recent);
  EXPECT_EQ(0u, BatchSeen::calls);
  EXPECT_EQ(kBySource, table.aggregationMask());
  EXPECT_EQ(1u, drain(kBySource).size());
}

TEST_F(FlowTableTest, AFailingKernelGives19AndKeepsTheEntries) {
  kernel.records = {flow(1, "10.0.0.1")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  kernel.failing = true;
  LogCapture log;
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, add(kBySource));
  EXPECT_TRUE(log.contains("[ERROR] Unable to gather flow data for filter\n"));
  EXPECT_EQ(1u, drain(kBySource).size());
}

TEST_F(FlowTableTest, CopiesMergeUnderOneKeyOrReplaceWithoutAggregation) {
  // Flows 1 and 2 share a source and become one entry with 1 + 1 sessions and 100 + 100 bytes;
  // flow 3 stays alone.
  kernel.records = {flow(1, "10.0.0.1"), flow(2, "10.0.0.1"), flow(3, "10.0.0.2")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  std::vector<tarn::FlowRecord> merged = drain(kBySource);
  ASSERT_EQ(2u, merged.size());
  for (const auto& r : merged) {
    const bool twice = r.source() == "10.0.0.1";
    EXPECT_EQ(twice ? 2 : 1, r.sessions());
    EXPECT_EQ(twice ? 200 : 100, r.inbytes());
  }
  // With mask 0 the flow id is the key and the later copy replaces the earlier: 555 bytes, not
  // 655, and still one session.
  FWFlowRecord_t again = flow(1, "10.0.0.1");
  ByteOrder::LE::put64(again.raw, FlowRecord::kBytesIn, 555);
  kernel.records = {flow(1, "10.0.0.1"), again};
  ASSERT_EQ(FW_STATUS_OK, add(0));
  const std::vector<tarn::FlowRecord> replaced = drain(0);
  ASSERT_EQ(1u, replaced.size());
  EXPECT_EQ(555, replaced[0].inbytes());
  EXPECT_EQ(1, replaced[0].sessions());
  EXPECT_EQ(1, replaced[0].flowid());
  EXPECT_EQ(kVnicId, replaced[0].vnicid());
}

TEST_F(FlowTableTest, ThousandsOfKeysMergeOrReplaceAcrossBatches) {
  // Enough entries to span several chunks and index growths.
  constexpr uint32_t kKeys = 3000;
  // Gives each n below 65536 its own address; the last one used, 2999, becomes 10.1.11.183.
  const auto source = [](uint32_t n) {
    return "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
  };
  struct Case {
    uint32_t mask;
    int sessions;
    int64_t inBytes;
  };
  for (const Case& c : {Case{kBySource, 2, 200}, Case{0, 1, 100}}) {
    SCOPED_TRACE(c.mask);
    kernel.records.clear();
    for (uint32_t n = 0; n < kKeys; ++n) kernel.records.push_back(flow(n + 1, source(n).c_str()));
    // Mode 1 is needed because 3000 entries would pass the limit of 2000 that modes 0 and 3 apply.
    ASSERT_EQ(FW_STATUS_OK, add(c.mask, 1));
    // The second pass brings the same flows in the opposite order, so finding the existing entry
    // can't depend on arrival order.
    std::reverse(kernel.records.begin(), kernel.records.end());
    ASSERT_EQ(FW_STATUS_OK, add(c.mask, 1));
    const std::vector<tarn::FlowRecord> out = drain(c.mask);
    ASSERT_EQ(kKeys, out.size());
    std::set<std::string> sources;
    std::set<int64_t> ids;
    for (const auto& r : out) {
      EXPECT_EQ(c.sessions, r.sessions());
      EXPECT_EQ(c.inBytes, r.inbytes());
      sources.insert(r.source());
      ids.insert(r.flowid());
    }
    EXPECT_EQ(kKeys, sources.size());
    EXPECT_TRUE(sources.count(source(kKeys - 1)));
    EXPECT_EQ(kKeys, ids.size());
    EXPECT_TRUE(drain(c.mask).empty());
  }
}

TEST_F(FlowTableTest, ReadOutGoesInKeyOrderWhateverTheArrival) {
  // On a little-endian host the stored bytes of 0x0100 read as 0x0001000000000000 and those of 1
  // as 0x0100000000000000, so 0x0100 comes out first.
  kernel.records = {flow(3, "10.0.0.3"), flow(1, "10.0.0.1"), flow(0x0100, "10.0.0.4"),
                    flow(2, "10.0.0.2")};
  ASSERT_EQ(FW_STATUS_OK, add(0));
  std::vector<int64_t> ids;
  for (const auto& r : drain(0)) ids.push_back(r.flowid());
  // The key is the id as stored: its network-order bytes read as a host word.
  EXPECT_EQ((std::vector<int64_t>{0x0100, 1, 2, 3}), ids);
}

TEST_F(FlowTableTest, AChangeInTheKeyBitsEmptiesTheAggregatedEntries) {
  struct Case {
    uint32_t next;
    bool emptied;
  };
  const Case cases[] = {
      {kBySource | 0x1, false},
      {kBySource | 0x80, false},
      {kBySource | 0x40000, false},
      {kBySource | 0x80000000, false},
      {Mask::kSource, true},
      {kBySource | Mask::kDest, true},
      {kBySource | Mask::kDpi, true},
      {kBySource | Mask::kRecordType, true},
      {kBySource | Mask::kEtherType, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    // Puts the table back to kBySource after the previous case. It comes before the capture, so a
    // warning it logs isn't mistaken for the one under test.
    drain(kBySource);
    kernel.records = {flow(1, "10.0.0.1")};
    ASSERT_EQ(FW_STATUS_OK, add(kBySource));
    kernel.records = {flow(2, "10.0.0.2")};
    LogCapture log;
    ASSERT_EQ(FW_STATUS_OK, add(c.next));
    EXPECT_EQ(c.emptied,
              log.contains("[WARN] Flow aggregation config has changed from 0x80000100 to 0x"));
    EXPECT_EQ(c.next, table.aggregationMask());
    EXPECT_EQ(c.emptied ? 1u : 2u, drain(c.next).size());
  }
}

TEST_F(FlowTableTest, ReadingOutWithAnotherMaskGivesNothingAndEmpties) {
  kernel.records = {flow(1, "10.0.0.1")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  LogCapture log;
  EXPECT_TRUE(drain(kBySource | Mask::kDest).empty());
  EXPECT_TRUE(
      log.contains("[WARN] Flow aggregation config has changed from 0x80000100 to 0x80000300"));
  EXPECT_EQ(kBySource | Mask::kDest, table.aggregationMask());
  ASSERT_EQ(FW_STATUS_OK, add(kBySource | Mask::kDest));
  // 0x7 touches no key bits, so the entry is still read out.
  EXPECT_EQ(1u, drain(kBySource | Mask::kDest | 0x7).size());
  EXPECT_TRUE(drain(kBySource | Mask::kDest | 0x7).empty());
}

TEST_F(FlowTableTest, TheEntryAfterTwoThousandEmptiesTheTableOutsideMode1) {
  struct Case {
    uint32_t records;
    uint8_t mode;
    size_t kept;
  };
  // With mask 0 each id is its own entry. The 2001st empties the table and isn't kept itself, so
  // 2001 records leave 0 and 2005 leave the last 4. Mode 1 applies no such limit.
  for (const Case& c : {Case{2000, 0, 2000}, Case{2001, 0, 0}, Case{2001, 3, 0}, Case{2005, 0, 4},
                        Case{2001, 1, 2001}}) {
    kernel.records.clear();
    for (uint32_t i = 0; i < c.records; ++i) kernel.records.push_back(flow(i + 1, "10.0.0.1"));
    LogCapture log;
    ASSERT_EQ(FW_STATUS_OK, add(0, c.mode));
    EXPECT_EQ(c.kept, drain(0).size()) << c.records << " in mode " << int{c.mode};
    EXPECT_EQ(c.kept < c.records,
              log.contains("[WARN] Max limit reached, so, clearing up flow table\n"));
  }
}

TEST_F(FlowTableTest, ActiveFlowsAreAggregatedOnlyInMode1YetCountedAndExported) {
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1);
  const uint32_t t = now();
  for (uint8_t mode : {0, 1, 3}) {
    // Type 1 is the active flow: modes 0 and 3 leave it out of the table, hence 2 entries, but it
    // still counts as recent and goes to the export.
    kernel.records = {flow(1, "10.0.0.1", 1, t), flow(2, "10.0.0.2", 2, t),
                      flow(3, "10.0.0.3", 3, t)};
    ASSERT_EQ(FW_STATUS_OK, add(kBySource, mode, 60));
    EXPECT_EQ(3u, recent);
    EXPECT_EQ(mode == 1 ? 3u : 2u, drain(kBySource).size()) << int{mode};
    EXPECT_EQ(3u, BatchSeen::count);
    // The export gets the bare uuid, without the index that vnicId appends.
    EXPECT_EQ(kUuid, BatchSeen::vnic);
  }
  EXPECT_EQ(3u, BatchSeen::calls);
}

TEST_F(FlowTableTest, RecentCountTakesFlowsStartedWithinTheInterval) {
  const uint32_t t = now();
  // Within 10 seconds fall the starts t, t - 3, t - 5 and t - 1, so 4, whatever the type; 255
  // seconds add t - 30 for 5. A start of 0 is outside both.
  kernel.records = {flow(1, "10.0.0.1", 2, t),     flow(2, "10.0.0.2", 2, t - 3),
                    flow(3, "10.0.0.3", 1, t - 5), flow(4, "10.0.0.4", 2, t - 30),
                    flow(5, "10.0.0.5", 2, 0),     flow(6, "10.0.0.6", 9, t - 1)};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource, 0, 10));
  EXPECT_EQ(4u, recent);
  ASSERT_EQ(FW_STATUS_OK, add(kBySource, 0, 255));
  EXPECT_EQ(5u, recent);
}

TEST_F(FlowTableTest, FlowMonitoringOffEmptiesTheTableAndExportStillTakesTheBatch) {
  kernel.records = {flow(1, "10.0.0.1")};
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 2);  // neither on nor off: entries stay
  ScopedLevel level(FW_LOG_FLOW, 1);
  LogCapture log;
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  EXPECT_TRUE(log.contains("Flow monitor feature is disabled\n\n"));
  EXPECT_TRUE(log.contains("IPFix feature is disabled\n\n"));
  EXPECT_EQ(0u, BatchSeen::calls);
  EXPECT_EQ(0u, recent);
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 0);
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1);
  ASSERT_EQ(FW_STATUS_OK, add(kBySource));
  EXPECT_EQ(1u, BatchSeen::calls);
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
  // The mask is unchanged, so the empty result shows that the gathering with monitoring at 0
  // dropped the entries.
  EXPECT_TRUE(drain(kBySource).empty());
}

TEST_F(FlowTableTest, RecordsOfUnknownTypeAreSkipped) {
  const uint32_t t = now();
  kernel.records = {flow(1, "10.0.0.1", 0, t), flow(2, "10.0.0.2", 7, t),
                    flow(3, "10.0.0.3", 6, t)};
  LogCapture log;
  ASSERT_EQ(FW_STATUS_OK, add(kBySource, 1, 60));
  EXPECT_EQ(3u, recent);  // skipped, yet recent all the same
  const auto out = drain(kBySource);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(tarn::FlowRecord::REJECT_PACKET, out[0].rectype());
  EXPECT_TRUE(log.contains("[WARN] Skipping flow record of unknown type 7\n"));
  // The live path skips an unknown type too and still returns OK.
  kernel.records = {flow(1, "10.0.0.1", 9, t)};
  ASSERT_EQ(FW_STATUS_OK, table.addRealTimeFlows("kernel-filter"));
  std::vector<tarn::FlowRecord> live;
  table.getRealTimeFlowRecords(&live);
  EXPECT_TRUE(live.empty());
}

TEST_F(FlowTableTest, LiveRecordsKeepTheLatestCopyPerFlowInFlowIdOrder) {
  FWFlowRecord_t later = flow(0x0001, "10.0.0.1");
  ByteOrder::LE::put64(later.raw, FlowRecord::kBytesIn, 777);
  kernel.records = {flow(0x0001, "10.0.0.1"), flow(0x0100, "10.0.0.2")};
  ASSERT_EQ(FW_STATUS_OK, table.addRealTimeFlows("kernel-filter"));
  // Holds only flow 1, so flow 0x0100 has to survive from the first gathering while flow 1 takes
  // the newer 777 bytes.
  kernel.records = {later};
  ASSERT_EQ(FW_STATUS_OK, table.addRealTimeFlows("kernel-filter"));
  std::vector<tarn::FlowRecord> live;
  table.getRealTimeFlowRecords(&live);
  ASSERT_EQ(2u, live.size());
  // Ordered by the id as stored, its bytes in network order read as a host word.
  EXPECT_EQ(0x0100, live[0].flowid());
  EXPECT_EQ(0x0001, live[1].flowid());
  EXPECT_EQ(777, live[1].inbytes());
  EXPECT_EQ(kVnicId, live[1].vnicid());
  // Cleared so that the check below shows the second read adds nothing.
  live.clear();
  table.getRealTimeFlowRecords(&live);
  EXPECT_TRUE(live.empty());
  EXPECT_TRUE(drain(0).empty());
  kernel.failing = true;
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, table.addRealTimeFlows("kernel-filter"));
}

}  // namespace
