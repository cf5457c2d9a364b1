// The direct settings the host answers: GRE entries (16) kept as sent,
// thresholds (28, 29) changing only the values marked given, IP discovery
// (30, 31, 33) per filter with faults waiting for an operation, statistics
// reset (34), and the host-file fields that seed them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

using namespace Sim;
using Platform::DeviceCall;
namespace LE = ByteOrder::LE;

namespace {

// The one filter with discovery data is seeded under an upper-case name, while the tests ask for
// it in lower case, so loading or lookup must fold case. Its three entries are two IPv4 and one
// IPv6, and the last gives neither VLAN nor MAC. Filter a2 exists but has no discovery data, which
// sets it apart from a name the host doesn't know.
const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "a1", "stats": [5, 6, 7]}, {"agent": "a2"}]}]}],
  "thresholds": {"cpu": 80, "cpuUsage": 12, "memory": 90, "cps": 5000},
  "ipDiscovery": {"NIC-7-eth1-a1.2": {"features": 12, "adds": 3, "lastUpdate": 99, "entries": [
    {"vlan": 10, "mac": "00:50:56:00:00:01", "address": "10.0.0.5", "source": 1},
    {"vlan": 20, "mac": "00:50:56:00:00:02", "address": "2001:db8::5", "source": 4},
    {"address": "10.0.0.6", "source": 2}]}},
  "heapStats": "100,200\n"})";

// Bytes per discovery record in the reply buffer: the second record starts at 26, with its VLAN in
// the first two bytes and the address kind at byte 8.
constexpr size_t kEntry = 26;

// A caller that passes a buffer must also give both offsets, since pointerAt 0 means that the
// block holds no pointer and the buffer is then not attached.
DeviceCall request(uint32_t number, size_t blockSize, std::vector<uint8_t> buffer = {},
                   size_t pointerAt = 0, size_t lengthAt = 0) {
  DeviceCall call;
  call.request = number;
  call.header.assign(20, 0);
  LE::put32(call.header.data(), 0, number);
  LE::put32(call.header.data(), 8, static_cast<uint32_t>(blockSize));
  call.hasBlock = true;
  call.block.assign(blockSize, 0);
  if (!buffer.empty()) {
    // One nonzero byte is enough to make the address non-null; the data itself travels in
    // call.buffers.
    call.block[pointerAt] = 0x10;
    LE::put32(call.block.data(), lengthAt, static_cast<uint32_t>(buffer.size()));
  }
  // A block with a pointer field gets its buffer even when that is empty, so a count-only request
  // carries one empty buffer with address and length left 0. The move comes last because the size
  // is read above.
  if (pointerAt != 0) call.buffers.push_back(std::move(buffer));
  return call;
}

// The 149-byte block holds the filter name at 0, the operation at 100, the two counts at 101 and
// 105, the statistics from 109, the buffer length at 137 and its address at 141. Room is given in
// entries, so 2 becomes a 52-byte buffer.
DeviceCall discovery(uint32_t number, const std::string& filter, uint8_t operation,
                     size_t room = 0) {
  // The 0xee fill shows what the host wrote: a 0 read back later can't be left over from the
  // request.
  DeviceCall call = request(number, 149, std::vector<uint8_t>(room * kEntry, 0xee), 141, 137);
  // No terminator is copied; the zeroed block supplies it, so the name must stay shorter than the
  // 100 bytes before the operation.
  std::memcpy(call.block.data(), filter.data(), filter.size());
  call.block[100] = operation;
  return call;
}

class FlowSettingRequests : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kHost)); }
  // Takes the call by value and returns the answered copy, so a test can compare the reply with
  // what it sent, or change its own call and send it again.
  DeviceCall run(DeviceCall call) {
    host.deviceRequest("/dev/qrel", call);
    return call;
  }
  // Adds the IPv4 count at 101 to the IPv6 count at 105.
  uint32_t counted(const DeviceCall& c) {
    return LE::get32(c.block.data(), 101) + LE::get32(c.block.data(), 105);
  }
  SimHost host;
};

TEST_F(FlowSettingRequests, GreEntriesAreKeptAsSent) {
  DeviceCall gre = request(16, 30);
  // Thirty different values, 1 to 30, so a shifted, swapped or dropped byte would show in the
  // comparison.
  for (size_t i = 0; i < 30; ++i) gre.block[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(run(gre).result, 0);
  ASSERT_EQ(host.state().flow.greEntries.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(host.state().flow.greEntries[0].begin(),
                                 host.state().flow.greEntries[0].end()),
            gre.block);
}

TEST_F(FlowSettingRequests, ThresholdsChangeOnlyTheGivenValues) {
  struct Case {
    uint8_t given;
    uint8_t cpu;
    uint32_t cps;
    uint8_t wantCpu;
    uint32_t wantCps;
  } cases[] = {{0, 1, 1, 80, 5000}, {1, 40, 9, 40, 5000}, {2, 41, 9, 40, 9}, {3, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    DeviceCall set = request(28, 8);
    set.block[0] = c.given;
    set.block[1] = c.cpu;
    LE::put32(set.block.data(), 4, c.cps);
    run(set);
    // Reads back through request 29 instead of the host's state, so both directions of the block
    // layout are tested. Bytes 2 and 3 keep the seeded cpuUsage and memory in each round.
    const DeviceCall got = run(request(29, 8));
    EXPECT_EQ(got.block[1], c.wantCpu) << int(c.given);
    EXPECT_EQ(got.block[2], 12);
    EXPECT_EQ(got.block[3], 90);
    EXPECT_EQ(LE::get32(got.block.data(), 4), c.wantCps) << int(c.given);
  }
}

TEST_F(FlowSettingRequests, DiscoveryCountsThenEntriesWithinTheRoom) {
  const DeviceCall count = run(discovery(30, "nic-7-eth1-a1.2", 4));
  EXPECT_EQ(LE::get32(count.block.data(), 101), 2u) << "IPv4";
  EXPECT_EQ(LE::get32(count.block.data(), 105), 1u) << "IPv6";
  EXPECT_EQ(LE::get32(count.block.data(), 109), 12u);
  EXPECT_EQ(LE::get64(count.block.data(), 129), 99u);

  // Room for two of the three entries: the host fills what fits and still reports the full counts,
  // so a caller can tell that its buffer was too small.
  const DeviceCall two = run(discovery(30, "nic-7-eth1-a1.2", 2, 2));
  EXPECT_EQ(counted(two), 3u) << "the counts say what there is";
  EXPECT_EQ(LE::get16(two.buffers[0].data(), kEntry), 20u) << "second entry's VLAN";
  EXPECT_EQ(two.buffers[0][kEntry + 8], 0) << "IPv6";
  EXPECT_EQ(LE::get32(two.block.data(), 109), 0u) << "operation 2 leaves out the statistics";

  // A count fault waits for the operation it names.
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 30, FaultKind::Count, 9, 1, 2});
  // Operation 4 gets the true counts and doesn't use up the fault, which names operation 2.
  EXPECT_EQ(counted(run(discovery(30, "nic-7-eth1-a1.2", 4))), 3u);
  // The reported total becomes 9 although the table still holds three entries and the buffer has
  // room for three.
  EXPECT_EQ(counted(run(discovery(30, "nic-7-eth1-a1.2", 2, 3))), 9u);

  // A known filter without discovery data answers zero counts, not an error.
  const DeviceCall other = run(discovery(30, "nic-7-eth1-a2.2", 4));
  EXPECT_EQ(counted(other), 0u) << "another filter's table";
}

TEST_F(FlowSettingRequests, DiscoveryConfigureAndClear) {
  DeviceCall set = discovery(31, "nic-7-eth1-a1.2", 5);
  // Asks for all eight low bits. The seeded 12 is binary 1100; bits 0 and 1 come from the request
  // and bits 2 and 3 stay, giving 15, while bits 4 to 7 are not taken over.
  LE::put32(set.block.data(), 109, 0xff);
  ASSERT_EQ(run(set).result, 0);
  // A reference into the host's own state, so the checks after the clear see its effect without a
  // second lookup. This relies on the clear emptying the record and not removing it.
  const SimIpDiscovery& d = host.state().flow.discovery.at("nic-7-eth1-a1.2");
  EXPECT_EQ(d.features, 0xfu) << "bits 0-1 set, bits 2-3 kept";
  ASSERT_EQ(run(discovery(33, "nic-7-eth1-a1.2", 33)).result, 0);
  EXPECT_TRUE(d.entries.empty());
  // Each of the three seeded entries counts as one delete, and the update time moves from the
  // seeded 99 to the host's clock.
  EXPECT_EQ(d.deletes, 3u);
  EXPECT_EQ(d.lastUpdate, host.state().clock);
}

TEST_F(FlowSettingRequests, RefusesOtherOperationsAndUnknownFilters) {
  // The first three rows name a known filter with an operation that belongs to another request,
  // the last three pair the right operation with a filter that isn't there. The two errors
  // therefore each have a single cause.
  struct Case {
    uint32_t request;
    std::string filter;
    uint8_t operation;
    int error;
  } cases[] = {{30, "nic-7-eth1-a1.2", 5, EINVAL},
               {31, "nic-7-eth1-a1.2", 4, EINVAL},
               {33, "nic-7-eth1-a1.2", 5, EINVAL},
               {30, "nic-7-eth1-a9.2", 4, ENOENT},
               {31, "", 5, ENOENT},
               {33, "nic-7-eth1-a9.2", 33, ENOENT}};
  for (const Case& c : cases) {
    const DeviceCall call = run(discovery(c.request, c.filter, c.operation));
    EXPECT_EQ(call.error, c.error) << c.request << " " << c.filter;
  }
}

TEST_F(FlowSettingRequests, StatisticsResetZeroesOneFilter) {
  DeviceCall reset = request(34, 100);
  // The name is 15 characters long and the zeroed block ends it. The second copy below has the
  // same length, so it replaces the first name completely.
  std::memcpy(reset.block.data(), "nic-7-eth1-a1.2", 15);
  ASSERT_EQ(run(reset).result, 0);
  // This counter was seeded as 6, so the 0 comes from the reset.
  EXPECT_EQ(host.state().filters[0].stats[1], 0u);
  std::memcpy(reset.block.data(), "nic-7-eth1-a3.2", 15);
  EXPECT_EQ(run(reset).error, ENOENT);
}

TEST_F(FlowSettingRequests, HostFileFieldsAreCheckedAndShown) {
  const nlohmann::json shown = dumpHostState(host.state());
  // The key comes back in lower case although the host file wrote it in upper case, and the
  // entries keep the file's order.
  EXPECT_EQ(shown["ipDiscovery"]["nic-7-eth1-a1.2"]["entries"][1]["address"], "2001:db8::5");
  EXPECT_EQ(shown["heapStats"], "100,200\n");
  EXPECT_EQ(shown["thresholds"]["cps"], 5000);
  // The first two texts name a filter that no VM in them provides, and a threshold of 256 is one
  // more than a byte holds.
  const char* refused[] = {
      R"({"ipDiscovery": {"nic-1-eth0-x.2": {}}})",
      R"({"filterFlowConfigs": {"nic-1-eth0-x.2": {}}})",
      R"({"flowConfig": {"exclusions": ["00"]}})",
      R"({"greEntries": ["zz"]})",
      R"({"thresholds": {"cpu": 256}})",
  };
  for (const char* doc : refused)
    EXPECT_THROW(loadHostDescription(nlohmann::json::parse(doc)), std::runtime_error) << doc;
  EXPECT_EQ(dumpHostState(loadHostDescription(nlohmann::json::object()))["heapStats"], nullptr);
}

}  // namespace
