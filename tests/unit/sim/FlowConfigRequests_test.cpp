// Flow configurations (25, 26) host-wide and per filter, and a filter's
// collection flags (27): what is stored comes back, an answer never passes
// the caller's room, and malformed lengths or unknown filters fail the call.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

using namespace Sim;
using Platform::DeviceCall;
namespace LE = ByteOrder::LE;

namespace {

// Two filters on one vnic, so that a change to one can be seen not to touch the other. The
// host-wide configuration has flags but no records.
const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "a1"}, {"agent": "a2"}]}]}],
  "flowConfig": {"flags": 5}})";

constexpr size_t kRecord = 162;

// A request whose block points at `buffer` (none when it is empty).
DeviceCall flowRequest(uint32_t request, const std::string& name, uint32_t flags, uint32_t length,
                       std::vector<uint8_t> buffer) {
  // The block holds the name from 0, the flags at 100, the length at 104 and the buffer's address
  // at 108. The name is copied without a length check, so it must stay short of the flags.
  // `length` is a separate argument because an answer's length is read from the same place.
  DeviceCall call;
  call.request = request;
  call.header.assign(20, 0);
  LE::put32(call.header.data(), 0, request);
  LE::put32(call.header.data(), 8, 116);
  call.hasBlock = true;
  call.block.assign(116, 0);
  std::memcpy(call.block.data(), name.data(), name.size());
  LE::put32(call.block.data(), 100, flags);
  LE::put32(call.block.data(), 104, length);
  // Any value but 0 will do as the address: it says that there is a buffer, while the bytes
  // themselves travel in call.buffers.
  if (!buffer.empty()) call.block[108] = 0x10;
  call.buffers.push_back(std::move(buffer));
  return call;
}

std::vector<uint8_t> records(size_t n) {
  std::vector<uint8_t> out(n * kRecord, 0);
  // The first word numbers the records from 1, so a test can tell that the right record came back
  // in the right place.
  for (size_t i = 0; i < n; ++i) LE::put32(out.data(), i * kRecord, static_cast<uint32_t>(i + 1));
  return out;
}

class FlowConfigRequests : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kHost)); }
  // The host writes its answer into the call, so run works on its own copy and returns it.
  DeviceCall run(DeviceCall call) {
    host.deviceRequest("/dev/qrel", call);
    return call;
  }
  // The buffer is filled with 0xee so that bytes the answer did not write can be recognised.
  DeviceCall get(const std::string& name, size_t room) {
    return run(flowRequest(26, name, 0, static_cast<uint32_t>(room * kRecord),
                           std::vector<uint8_t>(room * kRecord, 0xee)));
  }
  SimHost host;
};

TEST_F(FlowConfigRequests, StoresHostWideAndPerFilterApart) {
  EXPECT_EQ(LE::get32(get("", 4).block.data(), 100), 5u) << "seeded from the host file";
  // The name is sent with NIC in capitals and read back in lower case, so the lookup must ignore
  // case; the last check of this test shows that the entry is stored under the filter's own
  // spelling.
  ASSERT_EQ(run(flowRequest(25, "NIC-7-eth1-a1.2", 0x80000100, 3 * kRecord, records(3))).result, 0);
  ASSERT_EQ(run(flowRequest(25, "", 1, kRecord, records(1))).result, 0);

  const DeviceCall filter = get("nic-7-eth1-a1.2", 4);
  EXPECT_EQ(LE::get32(filter.block.data(), 100), 0x80000100u);
  EXPECT_EQ(LE::get32(filter.block.data(), 104), 3 * kRecord);
  EXPECT_EQ(LE::get32(filter.buffers[0].data(), 2 * kRecord), 3u);
  // Three records were stored and there is room for four, so byte 486 is the first that must still
  // have its fill.
  EXPECT_EQ(filter.buffers[0][3 * kRecord], 0xee) << "nothing past the records";

  const DeviceCall wide = get("", 4);
  EXPECT_EQ(LE::get32(wide.block.data(), 100), 1u);
  EXPECT_EQ(LE::get32(wide.block.data(), 104), kRecord);
  EXPECT_EQ(LE::get32(get("nic-7-eth1-a2.2", 4).block.data(), 104), 0u) << "the other filter";
  EXPECT_EQ(host.state().flow.perFilter.count("nic-7-eth1-a1.2"), 1u) << "kept by its own name";
}

TEST_F(FlowConfigRequests, GetNeverWritesPastTheRoomGiven) {
  // 1024 records is the most a set accepts; the refusal test below sends 1025.
  run(flowRequest(25, "", 0, 1024 * kRecord, records(1024)));
  const DeviceCall two = get("", 2);
  // The answered length is what was written, 2 * 162 = 324, and not the size of the stored list.
  EXPECT_EQ(LE::get32(two.block.data(), 104), 2 * kRecord);
  EXPECT_EQ(two.buffers[0].size(), 2 * kRecord);
  // With no room and no buffer the call still succeeds and reports a length of 0.
  const DeviceCall none = run(flowRequest(26, "", 0, 0, {}));
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(LE::get32(none.block.data(), 104), 0u);
  // A count fault makes the answered length claim more than the room.
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 26, FaultKind::Count, 200000, 1});
  // The room is 324 bytes, so the claimed length goes far beyond the buffer that comes back.
  EXPECT_EQ(LE::get32(get("", 2).block.data(), 104), 200000u);
}

TEST_F(FlowConfigRequests, RefusesMalformedLengthsAndUnknownFilters) {
  // Lengths must be whole records, which 163 and 161 are not, and at most 1024 of them. The
  // unknown filters are sent with a valid length, so that ENOENT can come from the name alone.
  struct Case {
    uint32_t request;
    std::string name;
    size_t bytes;
    int error;
  } cases[] = {
      {25, "", kRecord + 1, EINVAL},
      {25, "", 1025 * kRecord, EINVAL},
      {26, "", 161, EINVAL},
      {26, "", 1025 * kRecord, EINVAL},
      {25, "nic-9-eth0-a1.2", kRecord, ENOENT},
      {26, "nic-9-eth0-a1.2", kRecord, ENOENT},
  };
  for (const Case& c : cases) {
    // The flags 7 differ from the seeded 5, so a refused set that stored something would show in
    // the check behind the loop.
    const DeviceCall call = run(flowRequest(c.request, c.name, 7, static_cast<uint32_t>(c.bytes),
                                            std::vector<uint8_t>(c.bytes, 0)));
    EXPECT_EQ(call.result, -1) << c.request << " " << c.bytes;
    EXPECT_EQ(call.error, c.error) << c.request << " " << c.bytes;
  }
  EXPECT_EQ(host.state().flow.hostWide.flags, 5u) << "nothing refused was stored";
  EXPECT_TRUE(host.state().flow.perFilter.empty());
}

TEST_F(FlowConfigRequests, SetsTheFlagsOfTheNamedFilter) {
  // The filter is chosen by the name at the start of the record, not by the one in the block: the
  // block says "a2" in every call, yet the record naming a3 is answered with ENOENT. The flags are
  // at 436 of a record of 642 bytes.
  auto flags = [&](const std::string& name, uint32_t value, uint32_t size) {
    std::vector<uint8_t> record(size, 0);
    std::memcpy(record.data(), name.data(), name.size());
    LE::put32(record.data(), 436, value);
    return run(flowRequest(27, "a2", 0, size, record));
  };
  EXPECT_EQ(flags("nic-7-eth1-a2.2", 0x60, 642).result, 0);
  EXPECT_EQ(host.state().filters[1].flowFlags, 0x60u);
  EXPECT_EQ(host.state().filters[0].flowFlags, 0u);
  const DeviceCall unknown = flags("nic-7-eth1-a3.2", 1, 642);
  EXPECT_EQ(unknown.error, ENOENT);
  // The record is one byte short but names a known filter and has the value 1, so the 0x60 checked
  // last proves that nothing was stored.
  const DeviceCall shortRecord = flags("nic-7-eth1-a2.2", 1, 641);
  EXPECT_EQ(shortRecord.error, EINVAL);
  EXPECT_EQ(host.state().filters[1].flowFlags, 0x60u);
}

}  // namespace
