// Every per-port opcode of request 15 takes a body of exactly the size its
// count makes, computed without wrapping, and needs a port's firewall.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "FirewallHost.h"
#include "model/LibrarySocketPeer.h"

using namespace SimTest;

namespace {

struct Shape {
  uint16_t opcode;
  uint32_t fixed, entry, countAt;
  uint32_t least = 0;  // the body never takes less
};

const Shape kShapes[] = {
    {1, 4, 0, 0},
    {2, 12, 64, 0},
    {3, 160, 330, 128},
    {4, 132, 0, 0},
    {6, 72, 0, 0},
    {7, 64, 0, 0},
    {8, 72, 0, 0},
    {9, 80, 334, 64},
    {10, 80, 44, 64},
    {11, 80, 60, 64},
    {12, 68, 40, 36},
    {13, 40, 0, 0},
    {14, 40, 0, 0},
    {15, 52, 40, 40},
    {16, 52, 41, 40},
    {17, 56, 80, 40},
    {18, 8, 0, 0},
    {19, 16, 36, 4},
    {20, 16, 124, 4},
    {29, 4, 0, 0},
    {39, 4, 0, 0},
    {41, 4, 0, 0},
    {42, 128, 0, 0},
    {43, 128, 0, 0},
    {44, 64, 0, 0},
    {45, 44, 0, 0},
    {46, 4, 0, 0},
    // Connections, spoofguard, kif and the settings.
    {21, 8, 0, 0},
    {22, 20, 246, 12},
    {23, 12, 40, 8, 52},
    {24, 8, 0, 0},
    {25, 10252, 0, 0},
    {26, 56, 0, 0},
    {27, 136, 0, 0},
    {30, 8, 40, 0},
    {32, 4, 0, 0},
    {33, 4, 0, 0},
    {34, 1316, 0, 0},
    {35, 100, 0, 0},
    {36, 100, 0, 0},
    {37, 4, 0, 0},
    {38, 4, 0, 0},
    {40, 88, 0, 0},
    {47, 84, 0, 0},
    {48, 4, 0, 0},
};

size_t leastOf(const Shape& s) {
  return s.least > s.fixed ? s.least : s.fixed;
}

std::vector<uint8_t> bodyOf(const Shape& s, uint32_t count, size_t size) {
  Body body(size);
  if (s.entry != 0) body.word(s.countAt, count);
  return body;
}

class FirewallBodySizes : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kFirewallHost)); }
  Sim::SimHost host;
};

TEST_F(FirewallBodySizes, OnlyTheExactSizeIsServed) {
  for (const Shape& s : kShapes) {
    const uint32_t count = s.entry ? 2 : 0;
    const size_t exact = s.fixed + size_t{s.entry} * count;
    EXPECT_NE(send(host, s.opcode, bodyOf(s, count, exact), kA1).status, 25u) << s.opcode;
    EXPECT_EQ(send(host, s.opcode, bodyOf(s, count, exact - 1), kA1).status, 25u) << s.opcode;
    EXPECT_EQ(send(host, s.opcode, bodyOf(s, count, exact + 1), kA1).status, 25u) << s.opcode;
  }
}

TEST_F(FirewallBodySizes, CountsWhoseSizeWrapsAreRefused) {
  for (const Shape& s : kShapes) {
    if (s.entry == 0 || s.entry % 2 != 0) continue;
    // The smallest count whose entries fill 2^32 bytes: in 32 bits the body
    // would need its fixed part only.
    const uint32_t count = 1u << (32 - __builtin_ctz(s.entry));
    const Answer a = send(host, s.opcode, bodyOf(s, count, s.fixed), kA1);
    EXPECT_EQ(a.status, 25u) << s.opcode;
  }
}

TEST_F(FirewallBodySizes, WithoutAPortsFirewallTheAnswerIs21) {
  const Port otherAgent{1, 1, kA1.id, "nobody"};
  for (const Shape& s : kShapes) {
    const std::vector<uint8_t> body = bodyOf(s, 0, leastOf(s));
    EXPECT_EQ(send(host, s.opcode, body, kNoPort).status, 21u) << s.opcode;
    EXPECT_EQ(send(host, s.opcode, body, otherAgent).status, 21u) << s.opcode;
    EXPECT_NE(send(host, s.opcode, body, kSharedPort).status, 21u) << s.opcode;
  }
}

// Over the socket channel the request of opcode 19 is its first 12 bytes
// (the length fields say so) and 20 bytes more follow; the peer sizes the
// whole body from the count in them.
TEST_F(FirewallBodySizes, TheSocketPeerSizesTheBodyFromItsCount) {
  std::vector<uint8_t> request(32 + 12 + 20, 0);
  std::memcpy(request.data(), "QREL", 4);
  LE::put32(request.data(), 4, 12 + 32);
  request[12] = 1;
  request[15] = 1;
  LE::put16(request.data(), 16, 1);
  LE::put32(request.data(), 20, 12);
  LE::put16(request.data(), 24, 19);
  LE::put32(request.data(), 32 + 4, 3);  // room for three names
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  timeval bound{5, 0};
  ::setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  std::thread peer([&] {
    Sim::serveLibrarySocket(host, fds[1]);
    ::close(fds[1]);
  });
  ASSERT_EQ(::send(fds[0], request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::vector<uint8_t> answer(32 + 16 + 36 * 3);
  size_t got = 0;
  while (got < answer.size()) {
    const ssize_t n = ::recv(fds[0], answer.data() + got, answer.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::shutdown(fds[0], SHUT_RDWR);
  peer.join();
  ::close(fds[0]);
  ASSERT_EQ(got, answer.size());
  EXPECT_EQ(LE::get32(answer.data(), 20), 16u + 36u * 3u) << "the whole body";
  EXPECT_EQ(LE::get32(answer.data(), 28), 21u) << "the socket carries no port";
}

}  // namespace
