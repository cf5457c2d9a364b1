// The host's journal: every device request and hypervisor call in order of
// arrival with what was answered, empty again after a load; and the last
// hypervisor call of a number, as `received --device hv` shows it.
#include <gtest/gtest.h>

#include <string>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

using namespace Sim;
using Platform::DeviceCall;
using Platform::HvCall;
using Platform::HvWireArg;

namespace {

const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "a1", "slot": 2}]}]}]})";

// Writes the same length to the header and the block, so a request built here isn't refused for a
// mismatch between them.
DeviceCall headerRequest(uint32_t request, uint32_t length) {
  DeviceCall call;
  call.request = request;
  call.header.assign(20, 0);
  ByteOrder::LE::put32(call.header.data(), 0, request);
  ByteOrder::LE::put32(call.header.data(), 8, length);
  call.hasBlock = true;
  call.block.assign(length, 0);
  if (request == 20) call.buffers.emplace_back();  // a count points at no buffer
  return call;
}

HvWireArg value(uint64_t v) {
  HvWireArg a;
  a.value = v;
  return a;
}

// The three leading arguments are the world, the vNIC index and the slot of the filter in kHost;
// whatever a call needs beyond them follows in extra.
HvCall filterCall(uint32_t call, std::vector<HvWireArg> extra = {}) {
  HvCall c;
  c.call = call;
  c.args = {value(7), value(1), value(2)};
  for (auto& a : extra) c.args.push_back(std::move(a));
  return c;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kHost)); }
  // Checks the command's exit status on the way and returns its text, so a test expecting a
  // failure must pass the status.
  std::string run(std::vector<std::string> args, int expected = 0) {
    std::string out;
    EXPECT_EQ(host.control(args, out), expected) << out;
    return out;
  }
  SimHost host;
};

TEST_F(JournalTest, ListsRequestsAndCallsInOrderWithTheirAnswers) {
  DeviceCall count = headerRequest(20, 116);
  host.deviceRequest("/dev/qrel", count);

  DeviceCall message = headerRequest(15, 112);
  const char id[] = "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff";
  // Copies 47 characters without the terminator, which the zeroed block supplies.
  std::memcpy(message.block.data(), id, sizeof id - 1);
  // The port's type is in the top byte and its index in the lower 24 bits, which the journal
  // prints apart as "index 1 type 1".
  ByteOrder::LE::put32(message.block.data(), 96, (1u << 24) | 1);
  ByteOrder::LE::put32(message.block.data(), 100, 9);
  ByteOrder::LE::put64(message.block.data(), 104, 0x1000);
  // Nine zero bytes are too few for a message's framing, so the request is refused with 22
  // (EINVAL) and still gets its line.
  message.buffers.emplace_back(9, 0);
  host.deviceRequest("/dev/qrel", message);

  HvCall activate = filterCall(0x43d);
  host.hypervisorCall(activate);

  // This device's request carries no header, so its journal line has a block size but no "length".
  DeviceCall size;
  size.request = 3;
  size.hasBlock = true;
  size.block.assign(44, 0);
  host.deviceRequest("/dev/portsifttbl", size);

  // A header with length 0 and no block: the line shows no block, and the unknown number is
  // answered with 25 (ENOTTY).
  DeviceCall unknown;
  unknown.request = 99;
  unknown.header.assign(20, 0);
  host.deviceRequest("/dev/qrel", unknown);

  // Without arguments there is no world to print, and a call the host doesn't know fails with 38
  // (ENOSYS).
  HvCall nothing;
  nothing.call = 0x999;
  host.hypervisorCall(nothing);

  // Refused requests are listed like answered ones. For 0x43d the status is printed in hex and the
  // error in decimal, and 0x72 is 114.
  EXPECT_EQ(run({"journal"}),
            "qrel 20 length 116 block 116 buffers 0 -> status 0\n"
            "qrel 15 port \"00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff\" index 1 type 1 "
            "length 112 block 112 buffers 9 -> error 22\n"
            "hv 0x43d world 7 -> status 0x72 error 114\n"
            "portsift 3 block 44 -> error 2\n"
            "qrel 99 length 0 -> error 25\n"
            "hv 0x999 -> status 0xffffffff error 38\n");

  run({"load", R"({"vms": []})"});
  EXPECT_EQ(run({"journal"}), "") << "a load starts the journal afresh";
}

TEST_F(JournalTest, FaultedAnswersAreJournalledAsGiven) {
  // Both faults change answers that the test above shows without them: status 0 for request 20 and
  // status 0x72 for 0x43d.
  run({"fault", "20", "status", "-3"});
  run({"fault", "--device", "hv", "0x43d", "errno", "16"});
  DeviceCall count = headerRequest(20, 116);
  host.deviceRequest("/dev/qrel", count);
  HvCall activate = filterCall(0x43d);
  host.hypervisorCall(activate);
  EXPECT_EQ(run({"journal"}),
            "qrel 20 length 116 block 116 buffers 0 -> status -3\n"
            "hv 0x43d world 7 -> status 0xffffffff error 16\n");
}

TEST_F(JournalTest, ReceivedShowsTheLastHypervisorCallOfANumber) {
  // Before the first such call there is nothing to show, and the command exits with 1.
  run({"received", "--device", "hv", "0x43e"}, 1);
  HvWireArg config;
  config.kind = Platform::HvArg::In;
  // Eighteen bytes are two more than a dump row holds, so the output must have a short second row.
  config.data.assign(18, 0);
  config.data[0] = 'a';
  HvCall first = filterCall(0x43e, {config});
  host.hypervisorCall(first);
  HvCall second = filterCall(0x43e, {config});
  // The world is the only difference between the two calls, so "value 8" proves that the later one
  // is shown. No VM has world 8; the call is kept even so.
  second.args[0].value = 8;
  host.hypervisorCall(second);
  EXPECT_EQ(run({"received", "--device", "hv", "0x43e"}),
            "arg0 value 8\n"
            "arg1 value 1\n"
            "arg2 value 2\n"
            "arg3 in (18 bytes)\n"
            "0000: 61 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "0010: 00 00\n");
}

}  // namespace
