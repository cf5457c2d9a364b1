// The flow channel against the simulated host: request 22's filter found by
// its vNIC and its name or agent, records fetched and taken away, the control
// tool's flow list and the host's faults; the flow configuration (25, 26) and
// the collection flags (27) as the module keeps them.
#include <gtest/gtest.h>

#include <cerrno>

#include "FlowRecords_testutil.h"
#include "flow/QrelFilterTable.h"
#include "flow/QrelFlowIoctl.h"
#include "model/ControlTool.h"
#include "model/SimHost.h"
#include "qrelfw/FWFlowExclusion.h"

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

TEST_F(FlowRecordsOnSimHost, ExclusionAndCollectionFlagsReachTheModule) {
  uint8_t record[FWFlowExclusion_t::kSize] = {};
  ByteOrder::LE::put32(record, 0, 0x3);
  const auto* words = reinterpret_cast<const uint32_t*>(static_cast<const void*>(record));
  CQrelFilterTable* filters = CQrelFilterTable::getInstance();
  EXPECT_EQ(FW_STATUS_OK, filters->configureFlowExclusion(kFilter, words));
  EXPECT_EQ(FW_STATUS_OK, filters->configureFlowCollection(kFilter, 0x5));
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, filters->configureFlowCollection("no-such-filter", 1));

  std::vector<uint8_t> exclusions(FlowConfig::kExclusionSlots * FWFlowExclusion_t::kSize);
  uint8_t block[FlowConfig::kSize] = {};
  ByteOrder::LE::putText(block, FlowConfig::kFilterName, FlowConfig::kFilterNameWidth, kFilter);
  ByteOrder::LE::put32(block, FlowConfig::kDataLength, static_cast<uint32_t>(exclusions.size()));
  ByteOrder::LE::putPtr(block, FlowConfig::kData, exclusions.data());
  CQrelFlowIoctl channel;
  ASSERT_EQ(FW_STATUS_OK, channel.getFlowConfig(block));
  EXPECT_EQ(FWFlowExclusion_t::kSize, ByteOrder::LE::get32(block, FlowConfig::kDataLength));
  EXPECT_EQ(0x3u, ByteOrder::LE::get32(exclusions.data(), 0));

  // A record without exclusion flags travels without the record.
  std::memset(record, 0, sizeof record);
  EXPECT_EQ(FW_STATUS_OK, channel.setFlowExclusion(kFilter, words));
  ByteOrder::LE::put32(block, FlowConfig::kDataLength, static_cast<uint32_t>(exclusions.size()));
  ASSERT_EQ(FW_STATUS_OK, channel.getFlowConfig(block));
  EXPECT_EQ(0u, ByteOrder::LE::get32(block, FlowConfig::kDataLength));

  std::string shown;
  Sim::runControl(host, {"show"}, shown);
  EXPECT_NE(std::string::npos, shown.find("\"flowFlags\": 5"));
}

}  // namespace
