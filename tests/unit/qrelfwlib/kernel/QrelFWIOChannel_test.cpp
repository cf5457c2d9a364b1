// Every IO channel against its peer: the device channel against the
// simulated host in-process, the socket channel against the model's socket
// peer on 127.0.0.1, the file, the memory buffer and a generic operation
// table; with their error statuses.
#include "kernel/QrelFWIOChannel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "../support/LogCapture.h"
#include "KernelTest.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWIOChannelFile.h"
#include "kernel/QrelFWIOChannelGeneric.h"
#include "kernel/QrelFWIOChannelIOCTL.h"
#include "kernel/QrelFWIOChannelMemory.h"
#include "kernel/QrelFWIOChannelSocket.h"
#include "kernel/QrelFWLibHandle.h"
#include "kernel/QrelFWSocketFactory.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Opcode 1's body: a 4-byte count the model fills in.
constexpr uint32_t kCountOpcode = 1;
constexpr uint32_t kCountBody = 4;

// The answer carries the port it arrived with: 42 plus the port's index, so a request through port
// 1 reads back 43 and one without a port 42. The counter is captured as a pointer and must outlive
// the host; passing null just skips the counting.
void registerCount(Sim::SimHost& host, uint32_t* calls = nullptr) {
  host.libraryOpcodes().add(kCountOpcode, kCountBody,
                            [calls](Sim::SimHost&, Sim::LibraryCommand& cmd) {
                              if (calls) ++*calls;
                              ByteOrder::LE::put32(cmd.body(), 0, 42 + cmd.portIndex());
                            });
}

// The reply is released only after success, and before the caller looks at anything, so tests
// check the value kept in cmd.firstWord and not the reply itself. A test that needs other reply
// bytes has to call eval directly.
FWStatus_t evalOn(fwlibhandle_* lib, TestCmd& cmd) {
  void* reply = nullptr;
  uint32_t size = 0;
  FWStatus_t status = cmd.eval(lib, &reply, &size, 0);
  if (status == FW_STATUS_OK) cmd.releaseReply(lib, reply);
  return status;
}

// The handle takes ownership of the raw channel pointer: it deletes the channel when another one
// replaces it or when the handle itself goes.
std::unique_ptr<fwlibhandle_> handleWith(CQrelFWIOChannel* channel) {
  std::unique_ptr<fwlibhandle_> lib(fwlibhandle_::newHandle());
  lib->setIOChannel(channel);
  return lib;
}

// Channel constructors report failure by throwing, so this turns the exception's code into a
// status that can be compared. The return value of fn is dropped: a call that returns an error
// without throwing still counts as FW_STATUS_OK here.
template <typename Fn>
FWStatus_t statusOf(Fn&& fn) {
  try {
    fn();
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

// A framed message of one command, as the message buffer would build it.
std::vector<uint8_t> message(uint32_t opcode, uint32_t body) {
  // The layout is a 20-byte message header, a 12-byte command header and then the body. The length
  // at offset 4 leaves out the first 20 bytes: with a 4-byte body the message is 36 bytes long and
  // the field holds 16.
  std::vector<uint8_t> m(32 + body, 0);
  std::memcpy(m.data(), "QREL", 4);
  ByteOrder::LE::put32(m.data(), 4, 12 + body);
  m[12] = 1;
  m[13] = 1;
  m[15] = 1;
  // Offset 16 holds the number of commands, offset 20 the body length alone and offset 24 the
  // opcode. The malformed cases further down damage these fields one at a time.
  ByteOrder::LE::put16(m.data(), 16, 1);
  ByteOrder::LE::put32(m.data(), 20, body);
  ByteOrder::LE::put16(m.data(), 24, static_cast<uint16_t>(opcode));
  return m;
}

// ---- device channel --------------------------------------------------------

class DeviceChannelTest : public ::testing::Test {
 protected:
  // The count handler is added after the host is loaded. Each test gets a new fixture object, so
  // the opcodes, the faults and the call counter start afresh.
  void SetUp() override {
    sim.host.load(nlohmann::json::parse(kOneVnicHost));
    registerCount(sim.host, &calls);
  }
  InProcessHost sim;
  uint32_t calls = 0;
};

// The port is visible only through the handler's sum: 43 proves that index 1 crossed the device
// boundary, and 42 that a null port is passed on as no port at all.
TEST_F(DeviceChannelTest, CarriesPortAndMessageAsRequestFifteen) {
  auto lib = handleWith(new CQrelFWIOChannelIOCTL());
  pyx_port_t port = vnicPort(1);
  TestCmd withPort(&port, kCountOpcode, kCountBody);
  ASSERT_EQ(evalOn(lib.get(), withPort), FW_STATUS_OK);
  EXPECT_EQ(withPort.firstWord, 43u) << "the model saw the port";
  TestCmd without(nullptr, kCountOpcode, kCountBody);
  ASSERT_EQ(evalOn(lib.get(), without), FW_STATUS_OK);
  EXPECT_EQ(without.firstWord, 42u);
  EXPECT_EQ(calls, 2u);
}

// One device failure has two meanings. With a port, the failure says that the port is unknown;
// without one the same errno can only be a failed request, which is why the second half injects
// ENOENT by hand.
TEST_F(DeviceChannelTest, UnknownPortIsStatus21AndOtherFailures19) {
  auto lib = handleWith(new CQrelFWIOChannelIOCTL());
  pyx_port_t stranger = vnicPort(9);
  TestCmd cmd(&stranger, kCountOpcode, kCountBody);
  LogCapture log;
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_PORT_NOT_FOUND);
  EXPECT_TRUE(log.contains("ioctl failed because switch port is not found"));

  // The same device failure without a port is an ordinary failed request.
  sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, 15, Sim::FaultKind::Errno, ENOENT});
  TestCmd plain(nullptr, kCountOpcode, kCountBody);
  EXPECT_EQ(evalOn(lib.get(), plain), FW_STATUS_IOCTL_FAILED);
  // ENOENT is 2 on Linux, hence the number in the text.
  EXPECT_TRUE(log.contains("ioctl failed, errno=2"));
  EXPECT_EQ(calls, 0u);
}

TEST_F(DeviceChannelTest, ModelStatusesReachTheCommand) {
  auto lib = handleWith(new CQrelFWIOChannelIOCTL());
  TestCmd unknownOpcode(nullptr, 5, 64);  // an opcode the model does not serve
  EXPECT_EQ(evalOn(lib.get(), unknownOpcode), FW_STATUS_KERNEL_UNSUPPORTED);
  // The opcode is registered with a 4-byte body, so 2 bytes are refused as a bad message before
  // the handler runs.
  TestCmd shortBody(nullptr, kCountOpcode, 2);
  EXPECT_EQ(evalOn(lib.get(), shortBody), FW_STATUS_BAD_MESSAGE);
}

// The last field of the fault is how many requests it spoils. Two bad states are followed by a
// third attempt that succeeds, so the handler runs once; three use up every attempt and the status
// reaches the caller with the counter still at 1.
TEST_F(DeviceChannelTest, BadStateFromTheModelIsRetried) {
  // The pause between attempts is static state shared by all commands. It is emptied here so that
  // the test does not wait, and has to be reset at the end or later tests would inherit it.
  CQrelFWCmd::setRetryPause([](unsigned) {});
  auto lib = handleWith(new CQrelFWIOChannelIOCTL());
  sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, 15, Sim::FaultKind::BadState, 0, 2});
  TestCmd cmd(nullptr, kCountOpcode, kCountBody);
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_OK);
  EXPECT_EQ(calls, 1u);
  sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, 15, Sim::FaultKind::BadState, 0, 3});
  TestCmd again(nullptr, kCountOpcode, kCountBody);
  EXPECT_EQ(evalOn(lib.get(), again), FW_STATUS_BAD_STATE);
  EXPECT_EQ(calls, 1u);
  CQrelFWCmd::setRetryPause(nullptr);
}

// The descriptors are counted after the simulated host is detached, so the comparison covers
// nothing but the failed constructor. The host is installed again before the fixture is torn down.
TEST_F(DeviceChannelTest, MissingDeviceIsStatus12AndNothingStaysOpen) {
  Platform::installHost(nullptr);
  int before = openDescriptors();
  EXPECT_EQ(statusOf([] { CQrelFWIOChannelIOCTL channel("/dev/qrel-missing"); }),
            FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(openDescriptors(), before);
  Platform::installHost(&sim.host);
}

// ---- socket channel --------------------------------------------------------

class SocketChannelTest : public ::testing::Test {
 protected:
  // This host is not installed as the process's device host: requests reach it only through a
  // LoopbackPeer that is given its address.
  void SetUp() override {
    host.load(nlohmann::json::parse(kOneVnicHost));
    registerCount(host, &calls);
  }
  Sim::SimHost host;
  uint32_t calls = 0;
};

// Port 5 would give 47 if it were carried, but the answer stays 42. Three requests over a single
// connection also show that each answer is read to its end, since left-over bytes would spoil the
// next one.
TEST_F(SocketChannelTest, RequestAndAnswerThroughTheLoopbackPeer) {
  LoopbackPeer peer(&host);
  auto lib = handleWith(new CQrelFWIOChannelSocket(Sockets::kTcpSocket, "127.0.0.1", peer.port()));
  pyx_port_t port = vnicPort(5);
  for (int i = 0; i < 3; ++i) {
    TestCmd cmd(&port, kCountOpcode, kCountBody);
    ASSERT_EQ(evalOn(lib.get(), cmd), FW_STATUS_OK);
    EXPECT_EQ(cmd.firstWord, 42u) << "the socket channel carries no port";
  }
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(peer.connections(), 1);
}

TEST_F(SocketChannelTest, LongerBodiesSendOnlyTheRequestAndTwentyBytesMore) {
  // Opcode 9's peers read 76 request bytes; a 300-byte body is sent cut to
  // 76 + 20 bytes and answered whole.
  uint32_t seenSize = 0;
  host.libraryOpcodes().add(
      9, 300,
      [&](Sim::SimHost&, Sim::LibraryCommand& cmd) {
        seenSize = cmd.bodySize();
        // The mark fills the last four bytes, 296 to 299, so finding it in the reply proves that
        // the answer came back at full length.
        ByteOrder::LE::put32(cmd.body(), 296, 0xABCD);
      },
      [](const uint8_t*, uint32_t) { return 300u; });
  LoopbackPeer peer(&host);
  auto lib = handleWith(new CQrelFWIOChannelSocket(Sockets::kTcpSocket, "127.0.0.1", peer.port()));
  TestCmd cmd(nullptr, 9, 300);
  void* reply = nullptr;
  uint32_t size = 0;
  // This calls eval directly because the mark lies beyond the first word and must be read before
  // the reply is released.
  ASSERT_EQ(cmd.eval(lib.get(), &reply, &size, 0), FW_STATUS_OK);
  EXPECT_EQ(seenSize, 300u);
  EXPECT_EQ(ByteOrder::LE::get32(reply, 296), 0xABCDu);
  EXPECT_TRUE(cmd.releaseReply(lib.get(), reply));
}

// Each case starts from a valid 36-byte message and breaks one thing, so the expected status can
// be traced to that field alone. The peer is silent and only counts what it receives, which shows
// that the checks come before any sending.
TEST_F(SocketChannelTest, RefusesMalformedMessagesWithoutSending) {
  LoopbackPeer peer(nullptr, /*silent=*/true);
  CQrelFWIOChannelSocket channel(Sockets::kTcpSocket, "127.0.0.1", peer.port());
  struct Case {
    const char* what;
    std::vector<uint8_t> m;
    uint32_t length;
    FWStatus_t status;
  };
  std::vector<Case> cases;
  auto base = message(kCountOpcode, kCountBody);
  auto badMagic = base;
  badMagic[0] = 'X';
  auto twoCommands = base;
  ByteOrder::LE::put16(twoCommands.data(), 16, 2);
  auto badBodyLength = base;
  // The correct value would be 16, which is 36 minus the 20-byte header.
  ByteOrder::LE::put32(badBodyLength.data(), 4, 99);
  auto badCmdLength = base;
  // The body is 4 bytes long, so 3 disagrees with the message length while the field at offset 4
  // is still right.
  ByteOrder::LE::put32(badCmdLength.data(), 20, 3);
  cases.push_back({"bad magic", badMagic, 36, FW_STATUS_SOCKET_BAD_MAGIC});
  cases.push_back({"two commands", twoCommands, 36, FW_STATUS_NOT_SUPPORTED});
  cases.push_back({"body length", badBodyLength, 36, FW_STATUS_SOCKET_BAD_LENGTH});
  cases.push_back({"command length", badCmdLength, 36, FW_STATUS_SOCKET_BAD_LENGTH});
  // In the two short cases only the stated length shrinks and the vector keeps its 36 bytes. 19 is
  // one byte less than the message header, and 3 one less than the magic.
  cases.push_back({"shorter than a header", base, 19, FW_STATUS_SOCKET_TOO_SHORT});
  cases.push_back({"shorter than its magic", base, 3, FW_STATUS_SOCKET_TOO_SHORT});
  auto headerOnly = message(kCountOpcode, 0);
  // Cutting 32 bytes to 24 leaves 4 of the command header's 12. Offset 4 is then set to 4, which
  // is 24 minus 20, so the total agrees and only the incomplete command header can be the reason
  // for the refusal.
  headerOnly.resize(24);
  ByteOrder::LE::put32(headerOnly.data(), 4, 4);
  cases.push_back({"no room for the command header", headerOnly, 24, FW_STATUS_SOCKET_BAD_LENGTH});
  for (Case& c : cases) {
    EXPECT_EQ(channel.request(nullptr, c.m.data(), c.length, 0), c.status) << c.what;
  }
  // Gives the peer time to receive stray bytes; without the wait the count could be zero merely
  // because it was read too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(peer.received(), 0u) << "nothing was sent";
  EXPECT_STREQ(FW_GetErrorString(60), "unknown error code: 60");
}

TEST_F(SocketChannelTest, APeerThatNeverAnswersIsASocketErrorAfterTheTimeout) {
  const uint32_t saved = CQrelFWIOChannelSocket::replyTimeout();
  CQrelFWIOChannelSocket::setReplyTimeout(200);
  LoopbackPeer silent(nullptr, /*silent=*/true);
  auto lib =
      handleWith(new CQrelFWIOChannelSocket(Sockets::kTcpSocket, "127.0.0.1", silent.port()));
  // The static timeout is put back before the request is sent, so the 200 ms apply only if the
  // channel took them over when it was constructed. Restoring it here also keeps it from reaching
  // other tests.
  CQrelFWIOChannelSocket::setReplyTimeout(saved);
  TestCmd cmd(nullptr, kCountOpcode, kCountBody);
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_SOCKET_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The connection is dropped: a late answer can never pass for the next one.
  TestCmd next(nullptr, kCountOpcode, kCountBody);
  EXPECT_EQ(evalOn(lib.get(), next), FW_STATUS_SOCKET_ERROR);
}

// The fault makes the host fail the request, and the peer answers by closing the connection
// instead of sending a reply. The channel must report that as a socket error, not as a short
// answer.
TEST_F(SocketChannelTest, APeerThatRefusesTheMessageClosesTheStream) {
  LoopbackPeer peer(&host);
  auto lib = handleWith(new CQrelFWIOChannelSocket(Sockets::kTcpSocket, "127.0.0.1", peer.port()));
  host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, 15, Sim::FaultKind::Errno, EIO});
  TestCmd cmd(nullptr, kCountOpcode, kCountBody);
  LogCapture log;
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_SOCKET_ERROR);
  EXPECT_TRUE(log.contains("SocketShutdown"));
}

TEST_F(SocketChannelTest, ConnectionFailuresAreSocketErrors) {
  // A port nobody listens on: bind one, learn it, close it again.
  std::string closedPort;
  {
    LoopbackPeer gone(nullptr, true);
    // Copied into a string because the peer, and the text its port() refers to, are gone after
    // this block.
    closedPort = gone.port();
  }
  // Counted once the helper peer has closed its own sockets, so that these do not distort the
  // comparison.
  int before = openDescriptors();
  EXPECT_EQ(statusOf([&] {
              CQrelFWIOChannelSocket c(Sockets::kTcpSocket, "127.0.0.1", closedPort.c_str());
            }),
            FW_STATUS_SOCKET_ERROR);
  EXPECT_EQ(statusOf([] { CQrelFWIOChannelSocket c(Sockets::kTcpSocket, "127.0.0.1", nullptr); }),
            FW_STATUS_SOCKET_ERROR);
  // newSocket is expected to throw; the delete is reached only if it does not, and then keeps the
  // failing test from leaking.
  EXPECT_EQ(statusOf([] { delete Sockets::newSocket(2, "127.0.0.1", "1"); }),
            FW_STATUS_SOCKET_ERROR);
  EXPECT_EQ(openDescriptors(), before) << "a failed connection leaves no descriptor behind";
}

TEST(SocketFraming, RequestSizesPerOpcode) {
  // What the peer reads for each opcode, 0 to 50 in order; 0 and 50 keep
  // their true lengths.
  const uint32_t kSizes[] = {
      0,  1,  8,   136, 1,    64,  64,  64,  68, 76,  // 0-9
      76, 76, 44,  36,  36,   52,  52,  56,  4,  12,  // 10-19
      12, 4,  16,  52,  8,    1,   56,  136, 4,  1,   // 20-29
      4,  4,  4,   4,   1316, 100, 100, 4,   4,  4,   // 30-39
      88, 1,  128, 64,  64,   36,  1,   80,  1,  4,   // 40-49
      0,                                              // 50
  };
  // Ties the table to the loop below, which indexes it from 0 to 50.
  static_assert(sizeof kSizes / sizeof kSizes[0] == 51);
  for (uint32_t op = 0; op <= 50; ++op) {
    EXPECT_EQ(CQrelFWIOChannelSocket::requestSize(op), kSizes[op]) << op;
    // Channel and peer each have their own table and must agree on every entry: over a stream, a
    // sender and reader with different sizes would lose the message boundary. A change to one has
    // to be made to the other.
    EXPECT_EQ(Sim::socketRequestSize(op), kSizes[op]) << "the peer's copy, " << op;
  }
  // An opcode outside the table gives 0 and does not read past its end.
  EXPECT_EQ(CQrelFWIOChannelSocket::requestSize(0xFFFF), 0u);
}

// ---- file channel ----------------------------------------------------------

class FileChannelTest : public ::testing::Test {
 protected:
  // The file starts out with old content so that a test can tell whether opening truncates it.
  void SetUp() override {
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::write(fd, "stale", 5);
    ::close(fd);
  }
  void TearDown() override { ::unlink(path); }
  // Opens the file afresh on each call, so it shows what has reached the file so far, even while a
  // channel still has it open.
  std::vector<uint8_t> contents() {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // mkstemp overwrites the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char path[32] = "/tmp/qrel-file-XXXXXX";
};

TEST_F(FileChannelTest, RecordsPortAndMessageBackToBack) {
  auto lib = handleWith(new CQrelFWIOChannelFile(path));
  struct stat st;
  ASSERT_EQ(::stat(path, &st), 0);
  EXPECT_EQ(st.st_size, 0) << "opening truncates";
  pyx_port_t port = vnicPort(1);
  TestCmd withPort(&port, 2, 8, 0x11);
  ASSERT_EQ(evalOn(lib.get(), withPort), FW_STATUS_OK);
  EXPECT_EQ(withPort.firstWord, 0x11u) << "the answer is the request itself";
  TestCmd without(nullptr, 3, 4, 0x22);
  ASSERT_EQ(evalOn(lib.get(), without), FW_STATUS_OK);
  std::vector<uint8_t> data = contents();
  // The port takes 100 bytes, the first message 32 + 8 and the second 32 + 4, which makes 176. The
  // second message has no port and therefore starts at 140, with its opcode at 164 and its body at
  // 172.
  ASSERT_EQ(data.size(), 100u + 40u + 36u);
  EXPECT_EQ(std::memcmp(data.data(), port.raw, 100), 0);
  EXPECT_EQ(std::memcmp(data.data() + 100, "QREL", 4), 0);
  EXPECT_EQ(data[100 + 32], 0x11);
  EXPECT_EQ(std::memcmp(data.data() + 140, "QREL", 4), 0);
  EXPECT_EQ(ByteOrder::LE::get16(data.data(), 140 + 24), 3u);
  EXPECT_EQ(data[140 + 32], 0x22);
}

TEST_F(FileChannelTest, AFileThatCannotBeOpenedIsStatus12) {
  EXPECT_EQ(statusOf([] { CQrelFWIOChannelFile f("/nonexistent-dir/out"); }),
            FW_STATUS_CANNOT_LOAD_FILE);
}

// Messages of every size, with and without a port, past the gathering
// limit: held back they reach the file as the same bytes, together.
TEST_F(FileChannelTest, HeldBackMessagesReachTheFileAsWrittenThrough) {
  const pyx_port_t port = vnicPort(1);
  std::vector<std::vector<uint8_t>> messages;
  for (uint32_t n = 0; n < 40; ++n)
    // 7 and 9 go out at once, after what was gathered; 9 with a port.
    messages.push_back(
        message(2 + n % 5, n == 7 || n == 9 ? CQrelFWIOChannelFile::kDirectBytes : 8 * n));
  // Every third message has a port. That makes 9 a direct write with a port and 7 one without, so
  // both paths are covered after smaller messages have been gathered.
  const auto send = [&](CQrelFWIOChannelFile& channel, size_t n) {
    channel.request(n % 3 == 0 ? &port : nullptr, messages[n].data(),
                    static_cast<uint32_t>(messages[n].size()), 0);
  };
  char through[32] = "/tmp/qrel-file-XXXXXX";
  ASSERT_GE(::mkstemp(through), 0);
  {
    // The reference run never holds back. The block ends the channel's life before its file is
    // read.
    CQrelFWIOChannelFile channel(through);
    for (size_t n = 0; n < messages.size(); ++n) send(channel, n);
  }
  std::ifstream in(through, std::ios::binary);
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in), {}};
  ::unlink(through);

  CQrelFWIOChannelFile channel(path);
  channel.holdBack(true);
  // These three come to 132, 40 and 48 bytes, 220 in all, and none of it may be in the file yet.
  for (size_t n = 0; n < 3; ++n) send(channel, n);
  EXPECT_TRUE(contents().empty()) << "small messages wait";
  for (size_t n = 3; n < messages.size(); ++n) send(channel, n);
  // Part of the output has been written by now, but the last messages are still waiting. Only
  // holdBack(false) writes them, and the channel is still open when the contents are compared.
  EXPECT_LT(contents().size(), expected.size());
  channel.holdBack(false);
  EXPECT_EQ(contents(), expected);
}

// A full device: held back or not, the failure has the same status and
// text, and what failed is not written again.
TEST_F(FileChannelTest, AFailedWriteOfHeldBackMessagesReportsAsAWriteDoes) {
  auto m = message(2, 8);
  // Held back, the request itself succeeds and the exception comes from holdBack(false); written
  // through, the request throws at once. The caller must not be able to tell the two apart by code
  // or text.
  const auto failure = [&](bool held) -> std::string {
    CQrelFWIOChannelFile channel("/dev/full");
    channel.holdBack(held);
    try {
      channel.request(nullptr, m.data(), static_cast<uint32_t>(m.size()), 0);
      channel.holdBack(false);
    } catch (const CQrelFWException& e) {
      EXPECT_EQ(e.getCode(), FW_STATUS_IOCTL_FAILED);
      // A second release finds nothing left to write. If the failed bytes had been kept, this
      // would fail again on the full device.
      EXPECT_EQ(statusOf([&] { channel.holdBack(false); }), FW_STATUS_OK) << "dropped";
      return e.what();
    }
    return "no failure";
  };
  EXPECT_EQ(failure(true), failure(false));
  // Without this check the comparison above would also pass if neither run failed.
  EXPECT_NE(failure(false), "no failure");
}

// Run as a list, quiet commands are held back until a command that prints
// its reply, whose reply then sees them in the file, and until the end; on
// a full device the list fails with the status and warning a write gives.
TEST_F(FileChannelTest, ListsHoldQuietCommandsBackUntilOutputOrTheEnd) {
  // Stands for a command whose reply prints nothing, which lets the list delay its write.
  struct QuietCmd : TestCmd {
    using TestCmd::TestCmd;
    bool repliesQuietly() const override { return true; }
  };
  struct LoudCmd : TestCmd {
    LoudCmd(const char* file, size_t* seen) : TestCmd(nullptr, 4, 4), mFile(file), mSeen(seen) {}
    // Records the file size at the moment the reply is handled, which is when a printing command's
    // output would appear.
    void parseReply(void*, uint32_t) override {
      struct stat st {};
      ::stat(mFile, &st);
      *mSeen = static_cast<size_t>(st.st_size);
    }
    const char* mFile;
    size_t* mSeen;
  };
  size_t seen = 0;
  const auto run = [&](const char* file, bool quiet) {
    CQrelFWCmdList list;
    for (uint32_t opcode : {2, 3}) {
      list.add(quiet ? new QuietCmd(nullptr, opcode, 8) : new TestCmd(nullptr, opcode, 8));
    }
    list.add(new LoudCmd(file, &seen));
    list.add(new QuietCmd(nullptr, 2, 8));
    // The handle is destroyed when run returns, and the channel with it, so the file is complete
    // when the test reads it.
    auto lib = handleWith(new CQrelFWIOChannelFile(file));
    return list.eval(lib.get(), nullptr, 0);
  };
  ASSERT_EQ(run(path, true), FW_STATUS_OK);
  // Two quiet messages of 40 bytes and the loud one of 36 make 116. The trailing quiet command is
  // written only at the end and brings the file to 156.
  EXPECT_EQ(seen, 2 * 40u + 36u) << "the loud command saw both quiet ones and its own";
  EXPECT_EQ(contents().size(), 3 * 40u + 36u);

  LogCapture log;
  EXPECT_EQ(run("/dev/full", false), FW_STATUS_IOCTL_FAILED);
  // Keeps a copy of the single warning from the run without holding back, as the reference for the
  // held-back run.
  const std::vector<std::string> writtenThrough = log.lines();
  ASSERT_EQ(writtenThrough.size(), 1u);
  LogCapture again;
  EXPECT_EQ(run("/dev/full", true), FW_STATUS_IOCTL_FAILED);
  EXPECT_EQ(again.lines(), writtenThrough);
}

// ---- memory channel --------------------------------------------------------

TEST(MemoryChannel, CopiesPortAndMessageWithinItsCapacity) {
  auto m = message(2, 8);
  pyx_port_t port = vnicPort(1);
  // The buffer is exactly 140 bytes, the port and the 40-byte message, and is filled with 0xEE so
  // that any byte written by mistake shows.
  std::vector<uint8_t> buffer(100 + m.size(), 0xEE);
  CQrelFWIOChannelMemory exact(buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_EQ(exact.request(&port, m.data(), static_cast<uint32_t>(m.size()), 0), FW_STATUS_OK);
  EXPECT_EQ(std::memcmp(buffer.data(), port.raw, 100), 0);
  EXPECT_EQ(std::memcmp(buffer.data() + 100, m.data(), m.size()), 0);

  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // A second request on the same channel starts at the beginning of the buffer again and does not
  // append to the first.
  EXPECT_EQ(exact.request(nullptr, m.data(), static_cast<uint32_t>(m.size()), 0), FW_STATUS_OK);
  EXPECT_EQ(std::memcmp(buffer.data(), m.data(), m.size()), 0);
  EXPECT_EQ(buffer[m.size()], 0xEE) << "nothing past the message";

  // The storage is the same but the stated capacity is 139. Since even the first byte stays
  // untouched, the check must cover port and message together before either is copied.
  CQrelFWIOChannelMemory oneShort(buffer.data(), static_cast<uint32_t>(buffer.size() - 1));
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_EQ(
      statusOf([&] { oneShort.request(&port, m.data(), static_cast<uint32_t>(m.size()), 0); }),
      FW_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(buffer[0], 0xEE) << "nothing copied";
}

TEST(MemoryChannel, AOneByteShortBufferFailsTheCommandWith8) {
  // 139 bytes are one too few for port, headers and body. The same command without a port needs
  // only 40 and succeeds, so the failure does not spoil the channel.
  std::vector<uint8_t> buffer(100 + 32 + 8 - 1);
  auto lib =
      handleWith(new CQrelFWIOChannelMemory(buffer.data(), static_cast<uint32_t>(buffer.size())));
  pyx_port_t port = vnicPort(1);
  TestCmd cmd(&port, 2, 8);
  LogCapture log;
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_OUT_OF_MEMORY);
  TestCmd fits(nullptr, 2, 8);
  EXPECT_EQ(evalOn(lib.get(), fits), FW_STATUS_OK);
}

// ---- generic channel -------------------------------------------------------

struct GenericLog {
  // The address of this record serves as both the init argument and the channel handle, so each
  // operation finds its counters without any global state.
  int inits = 0, exits = 0, requests = 0;
  FWStatus_t initResult = 0, requestResult = 0;
  void* exitHandle = nullptr;
};
FWStatus_t gInit(void* arg, void** channel) {
  auto* log = static_cast<GenericLog*>(arg);
  ++log->inits;
  *channel = log;
  // The handle is stored even when init is told to fail, so a caller has to go by the status and
  // not by the pointer.
  return log->initResult;
}
FWStatus_t gExit(void* channel) {
  auto* log = static_cast<GenericLog*>(channel);
  ++log->exits;
  log->exitHandle = channel;
  return 0;
}
FWStatus_t gRequest(void* channel, void*, uint32_t, uint32_t) {
  auto* log = static_cast<GenericLog*>(channel);
  ++log->requests;
  return log->requestResult;
}

TEST(GenericChannel, ChecksItsOperationTableInOrder) {
  struct Case {
    FWGenericIOOps_t ops;
    const char* text;
  };
  // The first row lacks everything yet is reported for its request function, which shows that this
  // one is checked first. The other rows lack only the function they name.
  const Case cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, "invalid generic io request function"},
      {{nullptr, gExit, gRequest, nullptr}, "invalid generic io init function"},
      {{gInit, nullptr, gRequest, nullptr}, "invalid generic io exit function"},
  };
  GenericLog log;
  for (const Case& c : cases) {
    try {
      CQrelFWIOChannelGeneric channel(&c.ops, &log, nullptr);
      FAIL() << c.text;
    } catch (const CQrelFWException& e) {
      EXPECT_EQ(e.getCode(), FW_STATUS_NOT_SUPPORTED);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  try {
    CQrelFWIOChannelGeneric channel(nullptr, &log, nullptr);
    FAIL();
  } catch (const CQrelFWException& e) {
    EXPECT_STREQ(e.what(), "invalid generic io ops");
  }
  // A table that is refused must not have been used: init runs only after all the checks.
  EXPECT_EQ(log.inits, 0);
}

// The inner block ends the handle's life, so the checks after it can expect exactly one exit, made
// with the handle that init returned.
TEST(GenericChannel, InitRequestAndExitWithTheChannelHandle) {
  GenericLog log;
  const FWGenericIOOps_t ops{gInit, gExit, gRequest, nullptr};
  void* handle = nullptr;
  {
    auto lib = handleWith(new CQrelFWIOChannelGeneric(&ops, &log, &handle));
    EXPECT_EQ(handle, &log);
    TestCmd cmd(nullptr, 1, 4);
    EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_OK);
    log.requestResult = FW_STATUS_NO_RULE;
    LogCapture capture;
    TestCmd failing(nullptr, 1, 4);
    // The operation's own status does not reach the caller, who sees a failed request; its text,
    // here "no rule", appears only in the log.
    EXPECT_EQ(evalOn(lib.get(), failing), FW_STATUS_IOCTL_FAILED);
    EXPECT_TRUE(capture.contains("failed to write message to generic io: no rule"));
  }
  EXPECT_EQ(log.requests, 2);
  EXPECT_EQ(log.exits, 1);
  EXPECT_EQ(log.exitHandle, &log);

  GenericLog refusing;
  refusing.initResult = FW_STATUS_INTERNAL_ERROR;
  // Init's own error is likewise replaced by FW_STATUS_NOT_SUPPORTED.
  EXPECT_EQ(statusOf([&] { CQrelFWIOChannelGeneric c(&ops, &refusing, nullptr); }),
            FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(refusing.exits, 0) << "exit only for a channel that was made";
}

// ---- library handle --------------------------------------------------------

TEST(LibHandle, AttachingAChannelReplacesAndDeletesTheOldOne) {
  // Declared before the handle so that both records outlive it: destroying the handle still calls
  // gExit on the second one.
  GenericLog first, second;
  const FWGenericIOOps_t ops{gInit, gExit, gRequest, nullptr};
  std::unique_ptr<fwlibhandle_> lib(fwlibhandle_::newHandle());
  lib->setIOChannel(new CQrelFWIOChannelGeneric(&ops, &first, nullptr));
  LogCapture log;
  EXPECT_EQ(lib->setIOChannel(new CQrelFWIOChannelGeneric(&ops, &second, nullptr)), FW_STATUS_OK);
  EXPECT_TRUE(log.contains("[INFO] IOChannel has already been initialized"));
  // The old channel's exit has already run when setIOChannel returns; it does not wait for the
  // handle to go.
  EXPECT_EQ(first.exits, 1);
  TestCmd cmd(nullptr, 1, 4);
  EXPECT_EQ(evalOn(lib.get(), cmd), FW_STATUS_OK);
  EXPECT_EQ(first.requests, 0);
  EXPECT_EQ(second.requests, 1);
}

TEST(LibHandle, ReleasingABlockTwiceOrABadOneFails) {
  std::unique_ptr<fwlibhandle_> lib(fwlibhandle_::newHandle());
  void* body = nullptr;
  ASSERT_EQ(lib->getBuffer(&body, 16), FW_STATUS_OK);
  // The block's marker begins 20 bytes before the body, and releasing checks it. A refused release
  // leaves the block alone, so putting the 'Q' back makes the next release succeed.
  static_cast<uint8_t*>(body)[-20] = 0;
  LogCapture log;
  EXPECT_EQ(lib->releaseBuffer(body), FW_STATUS_INVALID_ARGUMENT);
  static_cast<uint8_t*>(body)[-20] = 'Q';
  EXPECT_EQ(lib->releaseBuffer(body), FW_STATUS_OK);
  // This size is 16 short of 2^32, so adding just the 20 bytes in front of the body would wrap to
  // 4 in 32 bits. It must be refused, not turned into a tiny allocation.
  EXPECT_EQ(lib->getBuffer(&body, 0xFFFFFFF0u), FW_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(lib->send(body, 16, nullptr, 0), FW_STATUS_LIB_NOT_INITIALIZED);
}

}  // namespace
