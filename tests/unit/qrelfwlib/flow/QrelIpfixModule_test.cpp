/*
 * Tests the flow exporter end to end: kernel-format records go in through addRecords, send passes
 * them to collectors over loopback sockets, and the received datagrams are decoded and compared.
 * The fixture joins a receiver, a collector manager configured for domain 77 and a module holding
 * a pointer to that manager. Time comes from gNow, which the tests advance by hand, so timeouts
 * need no waiting. The module sends pending records and templates on a schedule of send calls, so
 * a test has to keep track of how often it has sent.
 */
#include "flow/QrelIpfixModule.h"

#include <gtest/gtest.h>

#include "IpfixTestSupport.h"
#include "flow/QrelIpfixCollectorManager.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// Global because the module takes its clock as a plain function. The fixture resets it, or the
// time one test advanced to would carry over into the next.
int64_t gNow = 1000;
int64_t testClock() {
  return gNow;
}

constexpr uint32_t kTimeout = 300;

class IpfixExport : public ::testing::Test {
 protected:
  IpfixExport() : manager(script.path()), module(&manager) {
    gNow = 1000;
    module.setClock(testClock);
    manager.update(ipfixConfig(true, 77, {{receiver.address(), receiver.port()}}));
  }

  KernelFlow flow(uint32_t id, uint8_t type, uint64_t packets, uint64_t bytes,
                  uint8_t family = F::kFamilyIPv4) {
    // The id doubles as the exported value, which comes back as the tag of the wire record and so
    // tells which flow a decoded record belongs to.
    KernelFlow f(id, type, 6, family);
    f.counters(packets, bytes).le32(F::kExportedValue, id);
    return f;
  }
  void add(const std::vector<KernelFlow>& flows) {
    auto bytes = batch(flows);
    module.addRecords(asRecords(bytes), static_cast<uint32_t>(flows.size()), kVnicText, kTimeout);
  }
  // Runs send calls; the data messages they sent.
  std::vector<WireMessage> send(int calls = 1) {
    // These sends are not added to calls; a test that goes on to use sendPending has to count them
    // itself.
    for (int i = 0; i < calls; ++i) module.send(77);
    std::vector<WireMessage> data;
    for (const auto& datagram : receiver.take()) {
      WireMessage m = decodeWire(datagram);
      // A message without data records is taken for a template message: it is counted and kept out
      // of the result.
      if (m.records.empty())
        templateMessages++;
      else
        data.push_back(m);
    }
    return data;
  }
  static std::vector<WireRecord> records(const std::vector<WireMessage>& messages) {
    std::vector<WireRecord> out;
    for (const auto& m : messages) out.insert(out.end(), m.records.begin(), m.records.end());
    return out;
  }
  // Runs send calls up to the next one that sends the pending records.
  std::vector<WireRecord> sendPending() {
    std::vector<WireRecord> out;
    // Expects calls to match the module's own count. From 0 it runs six sends; after two more
    // sends counted by hand it starts at 8 and runs four, up to 12. An uncounted send would make
    // it stop on the wrong call.
    do {
      auto r = records(send());
      out.insert(out.end(), r.begin(), r.end());
      ++calls;
    } while (calls % 6 != 0);
    return out;
  }

  // Members are built in this order, so script must stay above manager, and manager above module.
  StandInScript script;
  LoopbackReceiver receiver;
  CQrelIpfixCollectorManager manager;
  CQrelIpfixModule module;
  int templateMessages = 0;
  int calls = 0;
};

std::tuple<uint8_t, uint64_t, uint64_t, uint32_t> fields(const WireRecord& r) {
  return {r.event, r.packets, r.octets, r.tag};
}

TEST_F(IpfixExport, LiveFlowCreatedWithWholeCountersThenUpdatedByDeltaAfterTheTimeout) {
  add({flow(1, 1, 10, 1000)});
  auto sent = sendPending();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fields(sent[0]), std::make_tuple(1, 10u, 1000u, 1u));

  gNow += kTimeout - 1;  // not yet due
  add({flow(1, 1, 15, 1500)});
  EXPECT_TRUE(records(send()).empty());
  ++calls;
  gNow += 1;
  // Due at 1300, exactly 300 after the first report. The delta is 20 - 10 packets and 2000 - 1000
  // bytes: the 15 and 1500 gathered at 1299 were not reported and did not move the baseline.
  add({flow(1, 1, 20, 2000)});
  sent = records(send());  // updates do not wait for the 6th call
  ++calls;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fields(sent[0]), std::make_tuple(5, 10u, 1000u, 1u));

  gNow += 10;
  // The end of a flow does not wait for the timeout. It counts from the last update: 25 - 20
  // packets and 2600 - 2000 bytes.
  add({flow(1, 2, 25, 2600)});
  sent = sendPending();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fields(sent[0]), std::make_tuple(2, 5u, 600u, 1u));
  EXPECT_TRUE(!module.sentTable() || module.sentTable()->count(1) == 0);  // ended: forgotten
}

TEST_F(IpfixExport, EveryRecordTypeHasItsEventAndLayerTwoIsNotExported) {
  // Ids equal the record types except for 8, which has type 0, and 9, which has the exported type
  // 2 but family 10 and is dropped for that.
  add({flow(2, 2, 1, 10), flow(3, 3, 1, 10), flow(6, 6, 1, 10), flow(4, 4, 1, 10, 0),
       flow(5, 5, 1, 10, 0), flow(7, 7, 1, 10), flow(8, 0, 1, 10), flow(9, 2, 1, 10, 10)});
  auto sent = sendPending();
  std::vector<std::pair<uint32_t, uint8_t>> events;
  for (const auto& r : sent) events.emplace_back(r.tag, r.event);
  EXPECT_EQ(events, (std::vector<std::pair<uint32_t, uint8_t>>{{2, 2}, {3, 0}, {6, 3}}));
  // No flow here has type 1, so none is kept for later deltas; a null table counts as empty.
  EXPECT_EQ(module.sentTable() ? module.sentTable()->size() : 0u, 0u);
}

TEST_F(IpfixExport, CounterBelowTheLastReportIsExportedWhole) {
  add({flow(1, 1, 50, 5000)});
  sendPending();
  add({flow(1, 2, 3, 7000)});  // packets restarted, bytes grew
  auto sent = sendPending();
  ASSERT_EQ(sent.size(), 1u);
  // The counters are judged separately: 3 is below 50, so packets go out whole, while bytes still
  // give 7000 - 5000 = 2000.
  EXPECT_EQ(fields(sent[0]), std::make_tuple(2, 3u, 2000u, 1u));
}

TEST_F(IpfixExport, TwoGathersBetweenSendsKeepTheFlowKnown) {
  add({flow(1, 1, 10, 1000)});
  sendPending();
  add({flow(1, 1, 11, 1100)});
  // A second gather with no send in between must not drop the flow's entry, or the flow would be
  // taken for a new one and reported whole again.
  add({flow(1, 1, 12, 1200)});
  EXPECT_TRUE(module.pending().empty());
  gNow += kTimeout;
  add({flow(1, 1, 13, 1300)});
  auto sent = records(send());
  ASSERT_EQ(sent.size(), 1u);
  // Counted from the first report, 13 - 10 and 1300 - 1000, as neither gather in between was
  // exported.
  EXPECT_EQ(fields(sent[0]), std::make_tuple(5, 3u, 300u, 1u));
}

TEST_F(IpfixExport, FlowsNotSeenBetweenTwoSendsLeaveTheSentTable) {
  add({flow(1, 1, 10, 1000), flow(2, 1, 10, 1000)});
  sendPending();
  ASSERT_EQ(module.sentTable()->size(), 2u);
  // Flow 2 is absent from this gather, so the next send drops it. No gather precedes the send
  // after that, so flow 1 goes too and the table pointer becomes null.
  add({flow(1, 1, 11, 1100)});
  send();
  EXPECT_EQ(module.sentTable()->size(), 1u);
  send();
  EXPECT_EQ(module.sentTable(), nullptr);
}

TEST_F(IpfixExport, PendingRecordsGoOutBeyond2500OrOnEverySixthCall) {
  std::vector<KernelFlow> flows;
  for (uint32_t id = 1; id <= 2500; ++id) flows.push_back(flow(id, 2, 1, 1));
  add(flows);
  // Exactly 2500 pending records on call 1 are not yet beyond the limit.
  EXPECT_TRUE(send().empty());
  add({flow(2501, 2, 1, 1)});
  auto messages = send();
  EXPECT_EQ(records(messages).size(), 2501u);
  // Rounds up at 17 IPv4 records a message: 147 messages hold 2499, and the 148th holds the last
  // two.
  EXPECT_EQ(messages.size(), (2501u + 16) / 17);
  EXPECT_EQ(manager.collectors().begin()->second->sequence(77), 2501u);
  for (uint32_t call = 3; call <= 12; ++call) {
    add({flow(10000 + call, 3, 1, 1)});
    // The batch sent on call 2 does not restart the count of six: call 6 carries what calls 3 to 6
    // added, call 12 what calls 7 to 12 added.
    size_t expected = call == 6 ? 4 : call == 12 ? 6 : 0;  // since the last batch
    EXPECT_EQ(records(send()).size(), expected) << call;
  }
}

TEST_F(IpfixExport, TemplatesOnTheFirstCallAfterCollectorsAreAddedThenEveryThirtieth) {
  std::vector<int> withTemplates;
  auto run = [&](int from, int to) {
    for (int call = from; call <= to; ++call) {
      int before = templateMessages;
      send();
      if (templateMessages > before) withTemplates.push_back(call);
    }
  };
  run(1, 61);
  EXPECT_EQ(withTemplates, (std::vector<int>{1, 30, 60}));
  LoopbackReceiver second;
  manager.update(ipfixConfig(
      true, 77, {{receiver.address(), receiver.port()}, {second.address(), second.port()}}));
  withTemplates.clear();
  run(62, 95);
  // The new collector brings templates forward to call 62, for the first receiver as well, but the
  // thirty-call rhythm runs on, so the next are at 90 and not 92.
  EXPECT_EQ(withTemplates, (std::vector<int>{62, 90}));
  EXPECT_EQ(second.take().size(), 2u);
}

TEST_F(IpfixExport, MessagesKeepEachTemplatesRecordsInOneSetWithSequenceNumbers) {
  std::vector<KernelFlow> flows;
  // Both families alternate, 20 flows of each, so the expected layout comes out only if the
  // exporter groups records by template.
  for (uint32_t id = 1; id <= 40; ++id)
    flows.push_back(flow(id, 2, 1, 1, id % 2 ? F::kFamilyIPv6 : F::kFamilyIPv4));
  add(flows);
  std::vector<WireMessage> messages = send(6);
  ASSERT_EQ(messages.size(), 3u);
  std::vector<std::vector<std::pair<int, int>>> layout;
  uint32_t before = 0;
  for (const WireMessage& m : messages) {
    EXPECT_EQ(m.version, 10);
    EXPECT_EQ(m.length, m.size);
    EXPECT_EQ(m.domain, 77u);
    // The sequence counts the data records sent earlier, not the messages: 0, 17, then 17 + 14 =
    // 31.
    EXPECT_EQ(m.sequence, before);
    before += static_cast<uint32_t>(m.records.size());
    size_t end = 16;
    std::vector<std::pair<int, int>> sets;
    for (const WireSet& set : m.sets) {
      EXPECT_EQ(set.offset, end);
      end += set.length;
      // An IPv6 record has two 16-byte addresses in place of two 4-byte ones: 80 + 24 = 104.
      int recordLength = set.id == 256 ? 80 : 104;
      EXPECT_EQ((set.length - 4) % recordLength, 0);
      sets.emplace_back(set.id, (set.length - 4) / recordLength);
    }
    EXPECT_EQ(end, m.size);
    layout.push_back(sets);
  }
  // The second message takes 16 + (4 + 3 * 80) + (4 + 11 * 104) = 1408 bytes. A twelfth IPv6
  // record would make it 1512, so nine are left for the third.
  EXPECT_EQ(layout, (std::vector<std::vector<std::pair<int, int>>>{
                        {{256, 17}}, {{256, 3}, {257, 11}}, {{257, 9}}}));
}

TEST_F(IpfixExport, CollectorThatRefusesIsSkippedAndKeepsItsSequence) {
  // The broadcast address without SO_BROADCAST: every send to it is refused.
  manager.update(
      ipfixConfig(true, 77, {{"255.255.255.255", 9}, {receiver.address(), receiver.port()}}));
  add({flow(1, 2, 1, 1), flow(2, 2, 1, 1)});
  EXPECT_EQ(records(send(6)).size(), 2u);
  add({flow(3, 2, 1, 1)});
  auto messages = send(6);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].sequence, 2u);
  std::vector<std::pair<uint32_t, uint32_t>> sequences;
  for (const auto& [id, collector] : manager.collectors())
    sequences.emplace_back(collector->port(), collector->sequence(77));
  // Records a collector refused are not added to its sequence, so port 9 stays at 0 while the
  // receiver reaches 2 + 1 = 3.
  EXPECT_EQ(sequences, (std::vector<std::pair<uint32_t, uint32_t>>{{receiver.port(), 3}, {9, 0}}));
}

}  // namespace
}  // namespace QrelFirewall
