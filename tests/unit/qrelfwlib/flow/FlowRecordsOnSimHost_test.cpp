// The flow channel against the simulated host's request 22: the filter found
// by its vNIC and its name or agent, records fetched and taken away, the
// control tool's flow list, and the host's faults.
#include <gtest/gtest.h>

#include <cerrno>

#include "FlowRecords_testutil.h"
#include "flow/QrelFlowIoctl.h"
#include "model/ControlTool.h"
#include "model/SimHost.h"

using namespace QrelFirewall;

namespace {

constexpr const char* kUuid = "50123456-789a-bcde-f012-3456789abcde";
constexpr const char* kSpaced = "50 12 34 56 78 9a bc de-f0 12 34 56 78 9a bc de";
constexpr const char* kFilter = "nic-5-eth1-ostrel-sfw.2";

const char* kHost = R"({"vms": [{"worldId": 5, "uuid": "50123456-789a-bcde-f012-3456789abcde",
  "vnics": [{"index": 1, "filters": [
    {"agent": "ostrel-sfw", "flows": [
      {"id": 1, "kind": 1, "protocol": "tcp", "from": "10.0.0.1", "to": "10.0.0.2",
       "fromPort": 1000, "toPort": 80, "states": [4, 10], "rule": 5, "direction": 1},
      {"id": 2, "kind": 5, "fromMac": "00:50:56:00:00:01", "toMac": "00:50:56:00:00:02"},
      {"id": 3, "kind": 3, "protocol": "ipv6-icmp", "from": "fe80::1", "to": "ff02::2",
       "icmp": [135, 0]}]},
    {"agent": "other-agent", "flows": [{"id": 9, "kind": 2}]}]}]}]})";

class FlowRecordsOnSimHost : public ::testing::Test {
 protected:
  FlowRecordsOnSimHost() {
    Platform::installHost(&host);
    host.load(nlohmann::json::parse(kHost));
  }
  ~FlowRecordsOnSimHost() override { Platform::installHost(nullptr); }

  std::vector<FWFlowFields> read(const char* vnic, const char* name, FWStatus_t want = 0) {
    CQrelFlowIoctl channel;
    FWFlowRecord_t* records = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(want, channel.getFlows(vnic, 1, name, &records, &count));
    std::vector<FWFlowFields> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(decodeFlowRecord(records[i]));
    return out;
  }

  Sim::SimHost host;
};

TEST_F(FlowRecordsOnSimHost, TheFilterIsFoundByItsVnicAndNameOrAgent) {
  EXPECT_EQ(1u, read(kSpaced, "nic-5-eth1-other-agent.2").size());
  EXPECT_TRUE(read(kUuid, "OTHER-agent").empty());  // found, its flow taken
  const auto flows = read(kUuid, kFilter);
  ASSERT_EQ(3u, flows.size());
  EXPECT_EQ(1u, flows[0].flowId);
  EXPECT_EQ(80, flows[0].ipv4.destPort);
  EXPECT_EQ(10, flows[0].ipv4.stateOtherSide);
  EXPECT_EQ(5, flows[1].recordType);
  EXPECT_EQ(2, flows[1].destMac[5]);
  EXPECT_EQ(135, flows[2].ipv6.icmpType);
  EXPECT_EQ(28, flows[2].family);
  // The library does not keep what it read.
  EXPECT_TRUE(read(kUuid, kFilter).empty());
  for (const char* unknown : {"nic-5-eth1-ostrel-sfw.3", ""}) read(kUuid, unknown, 19);
  read("not a uuid", kFilter, 19);
}

TEST_F(FlowRecordsOnSimHost, TheControlToolReplacesAFiltersFlows) {
  std::string out;
  EXPECT_EQ(0, Sim::runControl(host, {"flows", kFilter, R"([{"id": 7, "kind": 4}])"}, out));
  const auto flows = read(kUuid, kFilter);
  ASSERT_EQ(1u, flows.size());
  EXPECT_EQ(7u, flows[0].flowId);
  EXPECT_EQ(1, Sim::runControl(host, {"flows", "no-such-filter", "[]"}, out));
  EXPECT_EQ("qrelsim: no filter no-such-filter\n", out);
  EXPECT_EQ(1, Sim::runControl(host, {"flows", kFilter, R"([{"kind": "x"}])"}, out));
  EXPECT_NE(std::string::npos, out.find("cannot read flows"));
  EXPECT_EQ(2, Sim::runControl(host, {"flows", kFilter}, out));
}

TEST_F(FlowRecordsOnSimHost, FaultsShapeTheAnswers) {
  Sim::Fault errnoFault;
  errnoFault.request = 22;
  errnoFault.kind = Sim::FaultKind::Errno;
  errnoFault.value = EIO;
  host.faults().add(errnoFault);
  read(kUuid, kFilter, 19);

  // Two counted, fifty claimed by the fetch: the two the buffer holds are
  // read and taken, the third stays.
  Sim::Fault count;
  count.request = 22;
  count.kind = Sim::FaultKind::Count;
  count.value = 0;
  host.faults().add(count);
  count.value = 50;
  host.faults().add(count);
  const auto flows = read(kUuid, kFilter);
  ASSERT_EQ(2u, flows.size());
  EXPECT_EQ(2u, flows[1].flowId);
  const auto rest = read(kUuid, kFilter);
  ASSERT_EQ(1u, rest.size());
  EXPECT_EQ(3u, rest[0].flowId);
}

}  // namespace
