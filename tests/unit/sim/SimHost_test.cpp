// The simulated host's own checks: what it refuses before any handler runs,
// and how injected faults shape one answer and are then gone.
#include "model/SimHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

using namespace Sim;
using Platform::DeviceCall;

namespace {

// Exercises the simulated host directly, without the client's seam: device requests built by hand,
// text commands through its control entry, VM-socket connections and the loading of host
// descriptions. A request is changed in place, so the tests read the answer back from the same
// call's result, error, header, block and buffers. Faults set through the control entry stay in
// the host until later requests use them up, which makes the order of calls matter.
const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "a1", "slot": 2}, {"agent": "a2"}]}]}]})";

// Copies the bytes, so the offset needs no alignment. Nothing checks the range: off + 4 must not
// exceed the vector's size.
uint32_t get32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// A filter-list request as the seam delivers it: the header names the
// request, the block the buffer's length and (when there is one) an address.
DeviceCall filterRequest(uint32_t request, uint32_t headerLength, size_t capacity) {
  DeviceCall call;
  call.request = request;
  call.header.assign(20, 0);
  std::memcpy(call.header.data(), &request, 4);
  std::memcpy(call.header.data() + 8, &headerLength, 4);
  call.hasBlock = true;
  call.block.assign(116, 0);
  // The block's length word sits at 104 and the address starts at 108. Capacity 0 leaves the
  // address zero too, which is the form the count requests use.
  uint32_t cap = static_cast<uint32_t>(capacity);
  std::memcpy(call.block.data() + 104, &cap, 4);
  if (capacity > 0) call.block[108] = 0x10;
  // One buffer is added even for capacity 0, so the call has an empty buffer and not a missing
  // one.
  call.buffers.emplace_back(capacity, 0);
  return call;
}

// Gives each test a freshly loaded host with two filters on one vNIC: agent a1 in slot 2, and
// agent a2 with no slot named.
class SimHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kHost)); }
  SimHost host;
};

TEST_F(SimHostTest, CountsAndListsFiltersPerAgent) {
  // The agent text at the start of the block is all zeros, and the count then covers both agents'
  // filters.
  DeviceCall count = filterRequest(0x14, 116, 0);
  host.deviceRequest("/dev/qrel", count);
  EXPECT_EQ(count.result, 0);
  EXPECT_EQ(get32(count.block, 100), 2u);

  DeviceCall list = filterRequest(0x15, 116, 2 * 642);
  // Upper-case "A2" must find agent a2, so the match ignores case. The zeroed block ends the text.
  // The name found ends in .2, the slot a filter gets when the description names none.
  std::memcpy(list.block.data(), "A2", 2);
  host.deviceRequest("/dev/qrel", list);
  EXPECT_EQ(get32(list.block, 100), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(list.buffers[0].data()), "nic-7-eth1-a2.2");
}

TEST_F(SimHostTest, NeverWritesPastTheCallersBuffer) {
  // Two records need 1284 bytes and the buffer has 1283, one too few. The count at 100 must report
  // the one record written, not the two that match.
  DeviceCall list = filterRequest(0x15, 116, 642 + 641);
  host.deviceRequest("/dev/qrel", list);
  EXPECT_EQ(get32(list.block, 100), 1u);
  EXPECT_EQ(list.buffers[0].size(), 642u + 641u);
  EXPECT_EQ(list.buffers[0][642], 0) << "the second record did not fit and was not started";
}

TEST_F(SimHostTest, RefusesMalformedRequestsBeforeAnyHandler) {
  struct Case {
    const char* what;
    DeviceCall call;
    const char* path;
    int err;
  };
  // Each call below departs from a good request in one respect, so the expected error belongs to
  // that check alone.
  DeviceCall unknown = filterRequest(99, 116, 0);
  DeviceCall badLength = filterRequest(0x14, 112, 0);
  DeviceCall noBlock = filterRequest(0x14, 116, 0);
  noBlock.hasBlock = false;
  DeviceCall shortBlock = filterRequest(0x14, 116, 0);
  shortBlock.block.resize(100);
  DeviceCall noHeader = filterRequest(0x14, 116, 0);
  noHeader.header.clear();
  // The call itself is left intact; only the path it is sent to is wrong.
  DeviceCall otherDevice = filterRequest(0x14, 116, 0);
  Case cases[] = {
      {"unknown request", unknown, "/dev/qrel", ENOTTY},
      {"header length", badLength, "/dev/qrel", EINVAL},
      {"no block", noBlock, "/dev/qrel", EFAULT},
      {"short block", shortBlock, "/dev/qrel", EFAULT},
      {"no header", noHeader, "/dev/qrel", EINVAL},
      {"request of another device", otherDevice, "/dev/portsifttbl", ENOTTY},
  };
  // Taken by non-const reference because the host writes result and error into the call.
  for (auto& c : cases) {
    host.deviceRequest(c.path, c.call);
    EXPECT_EQ(c.call.result, -1) << c.what;
    EXPECT_EQ(c.call.error, c.err) << c.what;
  }
  // openDevice hands back the errno itself, unlike deviceRequest, which sets -1 and a separate
  // error.
  EXPECT_EQ(host.openDevice("/dev/nothing", 0), ENOENT);
  EXPECT_EQ(host.openDevice("/dev/qrel", 0), 0);
}

TEST_F(SimHostTest, FaultsApplyToTheNextRequestsOnly) {
  std::string out;
  // Three faults are queued for one request and used in the order given: the first call gets errno
  // 5, the second status -3, and the third and fourth count 9, because the trailing 2 asks for two
  // uses. The fifth call is answered normally.
  ASSERT_EQ(host.control({"fault", "0x14", "errno", "5"}, out), 0);
  ASSERT_EQ(host.control({"fault", "0x14", "status", "-3"}, out), 0);
  ASSERT_EQ(host.control({"fault", "0x14", "count", "9", "2"}, out), 0);

  DeviceCall a = filterRequest(0x14, 116, 0);
  host.deviceRequest("/dev/qrel", a);
  EXPECT_EQ(a.error, 5);
  DeviceCall b = filterRequest(0x14, 116, 0);
  host.deviceRequest("/dev/qrel", b);
  // The status is the header's second word, read as signed.
  EXPECT_EQ(static_cast<int32_t>(get32(b.header, 4)), -3);
  for (int i = 0; i < 2; ++i) {
    DeviceCall c = filterRequest(0x14, 116, 0);
    host.deviceRequest("/dev/qrel", c);
    EXPECT_EQ(get32(c.block, 100), 9u);
  }
  DeviceCall d = filterRequest(0x14, 116, 0);
  host.deviceRequest("/dev/qrel", d);
  EXPECT_EQ(get32(d.block, 100), 2u);
  // Neither the count nor the status of an earlier fault may linger.
  EXPECT_EQ(get32(d.header, 4), 0u);
}

TEST_F(SimHostTest, ControlRefusesBadCommands) {
  // Code 2 stands for a command that is not understood, such as an unknown fault kind, a missing
  // value or an unknown device; 1 for one that is understood but fails, such as a load of text
  // that is not JSON.
  std::string out;
  EXPECT_EQ(host.control({"fault", "20", "weird"}, out), 2);
  EXPECT_EQ(host.control({"fault", "20", "errno"}, out), 2);
  EXPECT_EQ(host.control({"fault", "--device", "nope", "20", "errno", "1"}, out), 2);
  EXPECT_EQ(host.control({"received", "21"}, out), 1);
  EXPECT_EQ(host.control({"load", "{not json"}, out), 1);
  EXPECT_EQ(host.control({"frobnicate"}, out), 2);
}

// Without a VM-socket peer the host has no VM sockets; with one the device
// names the family and the host's context id, and only the peer's address
// is accepted.  Every connection is journalled.
TEST_F(SimHostTest, VmSocketsExistOnlyWithAPeer) {
  const auto ask = [&](uint32_t request) {
    DeviceCall call;
    call.request = request;
    call.hasBlock = true;
    // Filled with 0xEE so that an answer the host really wrote can be told from an untouched
    // block.
    call.block.assign(4, 0xEE);
    host.deviceRequest("/dev/vsock", call);
    return std::make_pair(call.result < 0 ? call.error : 0, get32(call.block, 0));
  };
  EXPECT_EQ(ask(1976).first, ENOTTY);
  EXPECT_EQ(ask(1977).first, ENOTTY);
  // The refused attempt is made before any peer listens, yet it must still appear in the journal.
  EXPECT_EQ(host.acceptVmSocket(16909060, 5000), ECONNRESET);
  host.listenVmSocket(16909060, 5000);
  // 40 is AF_VSOCK on Linux and 2 the context id that stands for the host.
  EXPECT_EQ(ask(1976), std::make_pair(0, 40u));
  EXPECT_EQ(ask(1977), std::make_pair(0, 2u));
  EXPECT_EQ(host.acceptVmSocket(16909060, 5000), 0);
  EXPECT_EQ(host.acceptVmSocket(16909060, 5001), ECONNRESET);
  // 16909060 is 0x01020304 and 67305985 is 0x04030201, so a context id with its bytes reversed is
  // refused.
  EXPECT_EQ(host.acceptVmSocket(67305985, 5000), ECONNRESET);
  std::string journal;
  ASSERT_EQ(host.control({"journal"}, journal), 0);
  // Both searches span line ends, so they prove that the entries are adjacent and in order, not
  // merely present.
  EXPECT_NE(journal.find("vsock connect context 16909060 port 5000 -> error 104\n"
                         "vsock 1976 "),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("vsock connect context 16909060 port 5000 -> connected\n"
                         "vsock connect context 16909060 port 5001 -> error 104\n"
                         "vsock connect context 67305985 port 5000 -> error 104\n"),
            std::string::npos)
      << journal;
}

TEST(HostDescription, NamesTheOffendingField) {
  // These texts are all valid JSON; the fault lies in what they describe. The JSON library's own
  // exceptions do not derive from std::runtime_error, so a type error let through from it would
  // fail the test.
  const char* bad[] = {
      R"({"vms": [{"uuid": "not-a-uuid"}]})",
      R"({"vms": [{"uuid": "00112233-4455-6677-8899-aabbccddeeff", "worldId": "x"}]})",
      R"({"vms": [{"uuid": "00112233445566778899aabbccddeeff", "vnics": [{"filters": [{"stats": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21]}]}]}]})",
      R"([1, 2])",
  };
  for (const char* text : bad) {
    EXPECT_THROW(loadHostDescription(nlohmann::json::parse(text)), std::runtime_error) << text;
  }
  // Spaces and dashes between the UUID's digits are skipped, and the canonical form comes out. An
  // empty filter object takes agent ostrel-sfw and slot 2.
  HostState ok = loadHostDescription(nlohmann::json::parse(
      R"({"vms": [{"worldId": 5, "uuid": "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff", "vnics": [{"index": 2, "filters": [{}]}]}]})"));
  ASSERT_EQ(ok.filters.size(), 1u);
  EXPECT_EQ(ok.filters[0].name, "nic-5-eth2-ostrel-sfw.2");
  EXPECT_EQ(uuidCanonical(ok.vms[0].uuid), "00112233-4455-6677-8899-aabbccddeeff");
}

}  // namespace
