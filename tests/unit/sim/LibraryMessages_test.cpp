// Request 15 in the model: the framing and port checks before any opcode
// handler, the dispatch by opcode, the "bad state" fault, and the socket
// peer closing the stream on a malformed frame.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "model/LibrarySocketPeer.h"
#include "model/SimHost.h"

using namespace Sim;
using Platform::DeviceCall;

namespace {

const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "a1"}]}]}]})";

// Copies with memcpy because the offset need not be aligned. The value keeps the machine's byte
// order, and the caller must have sized the vector already.
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  std::memcpy(b.data() + off, &v, 4);
}
uint32_t get32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// Builds a well-formed frame of 32 bytes plus body. The length at 4 leaves out the first 20 bytes
// and the one at 20 counts the body alone: with a body of 8 the frame has 40 bytes and the fields
// hold 20 and 8. Byte 14, the response mark, and the status at 28 stay 0 for the host to fill.
std::vector<uint8_t> message(uint16_t opcode, uint32_t body) {
  std::vector<uint8_t> m(32 + body, 0);
  std::memcpy(m.data(), "QREL", 4);
  put32(m, 4, 12 + body);
  m[12] = 1;
  m[13] = 1;
  m[15] = 1;
  m[16] = 1;
  put32(m, 20, body);
  std::memcpy(m.data() + 24, &opcode, 2);
  return m;
}

// Request 15 as the seam delivers it: header, the 112-byte block with the
// port, and the message as the block's one buffer.
DeviceCall request15(std::vector<uint8_t> m, uint32_t portType = 0, uint32_t index = 0,
                     const char* id = "00 11 22 33 44 55 66 77-88 99 AA BB CC DD EE FF") {
  DeviceCall call;
  call.request = 15;
  call.header.assign(20, 0);
  put32(call.header, 0, 15);
  put32(call.header, 8, 112);
  call.hasBlock = true;
  call.block.assign(112, 0);
  // Type 0 leaves the whole port area zero, which the host reads as a message without a port.
  if (portType != 0) {
    std::memcpy(call.block.data(), id, std::strlen(id));
    put32(call.block, 96, (portType << 24) | index);
  }
  // The size must be read before the message is moved into the buffers below.
  put32(call.block, 100, static_cast<uint32_t>(m.size()));
  call.block[104] = 0x10;  // the message's address: any but 0
  call.buffers.push_back(std::move(m));
  return call;
}

class LibraryMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.load(nlohmann::json::parse(kHost));
    // Registers a probe for opcode 1 that needs a body of at least 4 bytes. It records the port it
    // was given and fills the body, so tests can see whether it ran, for whom, and how far it
    // wrote.
    host.libraryOpcodes().add(1, 4, [this](SimHost&, LibraryCommand& cmd) {
      ++calls;
      seenPortType = cmd.portType();
      seenIndex = cmd.portIndex();
      std::memset(cmd.body(), 0xAB, cmd.bodySize());
    });
  }
  SimHost host;
  int calls = 0;
  // Starts at 99, a value no test sends, so a 0 seen later must have come from the handler.
  uint32_t seenPortType = 99, seenIndex = 99;
};

TEST_F(LibraryMessageTest, RunsTheOpcodesHandlerWithThePort) {
  DeviceCall call = request15(message(1, 8), 1, 1);
  host.deviceRequest("/dev/qrel", call);
  EXPECT_EQ(call.result, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenPortType, 1u);
  EXPECT_EQ(seenIndex, 1u);
  const std::vector<uint8_t>& m = call.buffers[0];
  EXPECT_EQ(get32(m, 28), 0u) << "status";
  EXPECT_EQ(m[14], 1) << "answered as a response";
  // The 8-byte body covers bytes 32 to 39; checking both ends shows that the handler was given all
  // of it.
  EXPECT_EQ(m[32], 0xAB);
  EXPECT_EQ(m[39], 0xAB);
  EXPECT_EQ(m.size(), 40u) << "never resized";

  // The first call left 1 here, so the 0 also proves that the handler ran again.
  DeviceCall none = request15(message(1, 4));
  host.deviceRequest("/dev/qrel", none);
  EXPECT_EQ(seenPortType, 0u) << "no port given, none seen";
}

TEST_F(LibraryMessageTest, RefusesMalformedFramingBeforeAnyHandler) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // Each row spoils one byte of a valid message with a 4-byte body. For the two lengths the right
  // values would be 16 and 4.
  const Case cases[] = {
      {"magic", 0, 'X'},        {"major version", 12, 2}, {"category", 15, 0},
      {"command count", 16, 2}, {"body length", 4, 99},   {"command length", 20, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = message(1, 4);
    m[c.offset] = c.value;
    DeviceCall call = request15(m);
    host.deviceRequest("/dev/qrel", call);
    EXPECT_EQ(call.result, -1) << c.what;
    EXPECT_EQ(call.error, EINVAL) << c.what;
  }
  std::vector<uint8_t> tooShort = message(1, 0);
  // Cuts the frame to 28 bytes, less than the 32 of its fixed part, so the status field doesn't
  // fit.
  tooShort.resize(28);
  DeviceCall call = request15(tooShort);
  host.deviceRequest("/dev/qrel", call);
  EXPECT_EQ(call.error, EINVAL);
  EXPECT_EQ(calls, 0);
}

TEST_F(LibraryMessageTest, UnknownTypedPortsAreENOENT) {
  struct Case {
    const char* what;
    uint32_t type, index;
    const char* id;
  };
  // The first row has a known VM with a vNIC it lacks, the second an unknown VM. The last two use
  // the known VM's id, so the type alone decides their refusal.
  const Case cases[] = {
      {"unknown vNIC index", 1, 2, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"},
      {"unknown VM", 1, 1, "ff 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"},
      {"switch port", 2, 1, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"},
      {"other type", 3, 1, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"},
  };
  for (const Case& c : cases) {
    DeviceCall call = request15(message(1, 4), c.type, c.index, c.id);
    host.deviceRequest("/dev/qrel", call);
    EXPECT_EQ(call.result, -1) << c.what;
    EXPECT_EQ(call.error, ENOENT) << c.what;
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(LibraryMessageTest, AnswersStatusesForUnknownOpcodesAndShortBodies) {
  DeviceCall unknown = request15(message(5, 4));  // never sent
  host.deviceRequest("/dev/qrel", unknown);
  // The request itself succeeds; the failure is in the message's own status at byte 28. Callers
  // must therefore check both.
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(get32(unknown.buffers[0], 28), 22u);
  // A body of 3 is one byte short of the minimum registered for opcode 1, and the handler isn't
  // called.
  DeviceCall shortBody = request15(message(1, 3));
  host.deviceRequest("/dev/qrel", shortBody);
  EXPECT_EQ(get32(shortBody.buffers[0], 28), 25u);
  EXPECT_EQ(calls, 0);
}

TEST_F(LibraryMessageTest, BadStateFaultAnswersKTimes) {
  std::string out;
  ASSERT_EQ(host.control({"fault", "15", "badstate", "2"}, out), 0) << out;
  // The fault was set for two answers, so the third request is served normally.
  for (uint32_t expected : {26u, 26u, 0u}) {
    DeviceCall call = request15(message(1, 4));
    host.deviceRequest("/dev/qrel", call);
    EXPECT_EQ(get32(call.buffers[0], 28), expected);
  }
  // Only the third request reached the handler; a faulted answer is given without running it.
  EXPECT_EQ(calls, 1);
}

TEST_F(LibraryMessageTest, SocketPeerClosesOnAMalformedFrame) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> badMagic = message(1, 1);
  badMagic[0] = 'x';
  // Opcode 1's framing says a 1-byte request: 4 is not it.
  std::vector<uint8_t> wrongSize = message(1, 4);
  // Sets the length to 36, the size of the whole frame, where message() had put 16 for the device
  // request.
  put32(wrongSize, 4, 4 + 32);
  const Case cases[] = {{"bad magic", badMagic}, {"wrong request size", wrongSize}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    timeval bound{5, 0};
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    // Serving blocks on the socket, so it needs its own thread. Closing the peer's end there is
    // what ends the stream for the test's side.
    std::thread peer([&] {
      serveLibrarySocket(host, fds[1]);
      ::close(fds[1]);
    });
    // The peer may hang up at once; MSG_NOSIGNAL turns a write to a closed socket into an error
    // instead of a signal that would end the test program.
    ASSERT_EQ(::send(fds[0], c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.bytes.size()));
    char byte;
    // End of stream, or a reset when the peer left bytes unread.
    EXPECT_LE(::recv(fds[0], &byte, 1, 0), 0) << c.what << ": the peer closed without answering";
    // The thread uses fds by reference, so it must finish before this round's variables go out of
    // scope.
    peer.join();
    ::close(fds[0]);
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
