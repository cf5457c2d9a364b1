/*
 * Checks the trace client from the command's text to the socket. A letter or name is resolved to a
 * one-character code, the code is packed with its arguments into a fixed 260-byte message, and
 * ExchangeTrace sends that message and copies the answer to standard output until the peer closes.
 * The exchange tests play the peer themselves on the other end of a socketpair, and they close
 * both descriptors, since the exchange leaves its own open.
 */
#include "TraceCommands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace Qrelioctl {
namespace {

// Letters must match in case, so "a" finds nothing, while names match in any case but only whole:
// "statu" is no command.
TEST(TraceCommands, CodesAndNames) {
  struct Case {
    const char* text;
    char code;  // 0: none
  };
  const Case cases[] = {{"A", 'A'},      {"W", 'W'},      {"X", 0},         {"a", 0},
                        {"status", 'A'}, {"STATUS", 'A'}, {"Lib-Log", 'D'}, {"dump-siset", 'W'},
                        {"help", 0},     {"?", 0},        {"", 0},          {"statu", 0}};
  for (const Case& c : cases) {
    const auto code = FindTraceCommand(c.text);
    EXPECT_EQ(code.value_or(0), c.code) << c.text;
  }
}

// Byte 4 depends on the code: C and D carry the level as a digit character, 3 as '3', while P, O,
// T and Q carry the feature flag as 1 or 0. Only D fills byte 5.
TEST(TraceCommands, MessageBytes) {
  struct Case {
    char code;
    int level;
    uint32_t component;
    bool feature;
    uint8_t argument, componentByte;
  };
  const Case cases[] = {
      {'A', 7, 16, true, 0, 0},      {'C', 3, 255, false, '3', 0}, {'D', 1, 16, false, '1', 16},
      {'D', 0, 255, true, '0', 255}, {'P', 5, 16, true, 1, 0},     {'P', 5, 16, false, 0, 0},
      {'E', 5, 16, true, 0, 0},      {'O', 0, 0, true, 1, 0},      {'T', 0, 0, true, 1, 0},
      {'Q', 0, 0, true, 1, 0},
  };
  for (const Case& c : cases) {
    const TraceMessage m = BuildTraceMessage(c.code, c.level, c.component, c.feature);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), 4),
              std::string("tc") + c.code + "\n");
    EXPECT_EQ(m[4], c.argument) << c.code;
    EXPECT_EQ(m[5], c.componentByte) << c.code;
    for (size_t i = 6; i < m.size(); ++i) ASSERT_EQ(m[i], 0) << c.code << " at " << i;
  }
}

TEST(TraceCommands, AClosedPeerFailsTheSendWithoutASignal) {
  // Default SIGPIPE: a send that raised it would end this test process.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, &old);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ::close(fds[1]);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ExchangeTrace(fds[0], BuildTraceMessage('A', 0, 255, false)), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ERROR: failed to send trace ctrl command: ", 0), 0u) << err;
  ::close(fds[0]);
  ::sigaction(SIGPIPE, &old, nullptr);
}

TEST(TraceCommands, TheAnswerIsCopiedUntilThePeerCloses) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string answer(3000, 'x');
  // The socket buffers the answer, so it can be written before the exchange starts. Shutting down
  // only the write side then ends the answer while fds[1] can still receive the command.
  ASSERT_EQ(::write(fds[1], answer.data(), answer.size()), 3000);
  ::shutdown(fds[1], SHUT_WR);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ExchangeTrace(fds[0], BuildTraceMessage('A', 0, 255, false)), 0);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), answer);
  char sent[300];
  EXPECT_EQ(::read(fds[1], sent, sizeof sent), 260);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A peer that goes away without reading the command resets the connection:
// the part of the answer that came stays printed, and the exchange fails.
TEST(TraceCommands, AReceiveErrorFailsAfterWhatCame) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_EQ(::write(fds[1], "part", 4), 4);
  // Waits until the whole message lies unread in the socket, then closes. Closing sooner could
  // make the send fail instead of the receive.
  std::thread peer([fd = fds[1]] {
    for (int queued = 0; queued < static_cast<int>(kTraceMessageSize);) {
      ASSERT_EQ(::ioctl(fd, FIONREAD, &queued), 0);
      if (queued < static_cast<int>(kTraceMessageSize)) ::usleep(1000);
    }
    ::close(fd);
  });
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ExchangeTrace(fds[0], BuildTraceMessage('A', 0, 255, false)), 1);
  peer.join();
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "part");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR: failed to receive data: Connection reset by peer\n");
  ::close(fds[0]);
}

}  // namespace
}  // namespace Qrelioctl
