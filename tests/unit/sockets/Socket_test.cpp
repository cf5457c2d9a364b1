// The socket library on 127.0.0.1: argument checks, resolver failures, a
// peer that closes early, close twice, and the VM-socket argument checks and
// addresses, through an in-process host of the platform seam.
#include "sockets/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "sockets/HokeSocket.h"
#include "sockets/SocketException.h"

using namespace Sockets;

namespace {

// Accepts one connection on 127.0.0.1, sends `payload` and closes.
class OneShotPeer {
 public:
  // The port in the address stays 0, so bind picks a free one and getsockname reads it back. The
  // socket is listening before the constructor returns, so a client can connect at once even if
  // the thread has not reached accept.
  explicit OneShotPeer(std::string payload) : mPayload(std::move(payload)) {
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(mListen, 1);
    ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = std::to_string(ntohs(addr.sin_port));
    // Started last, because the thread uses the listener and the payload through this.
    mThread = std::thread([this] {
      int conn = ::accept(mListen, nullptr, nullptr);
      // Reached when the destructor shuts the listener down before any client came.
      if (conn < 0) return;
      ::send(conn, mPayload.data(), mPayload.size(), MSG_NOSIGNAL);
      ::close(conn);
    });
  }
  // On Linux, shutting down a listening socket wakes a blocked accept; without that, join would
  // wait forever if nobody connected. The descriptor is closed only after the join, so the thread
  // cannot use a number that has been given away again.
  ~OneShotPeer() {
    ::shutdown(mListen, SHUT_RDWR);
    mThread.join();
    ::close(mListen);
  }
  // Points into the object's string, so copy it if it must outlive the peer.
  const char* port() const { return mPort.c_str(); }

 private:
  std::string mPayload;
  int mListen;
  std::string mPort;
  std::thread mThread;
};

TEST(Socket, NullArgumentsAreRefusedBeforeResolving) {
  Socket s;
  try {
    s.connect("127.0.0.1", nullptr);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "port");
  }
  try {
    s.connect(nullptr, "80");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "addr");
  }
  // No descriptor was made, so the checks come before any socket is opened.
  EXPECT_EQ(s.getFd(), -1);
}

TEST(Socket, ResolverFailureNamesTheResolverAndItsMessage) {
  Socket s;
  try {
    s.connect("127.0.0.1", "no-such-service-name");
    FAIL();
  } catch (const SocketError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("in getaddrinfo: "), std::string::npos) << text;
    // error() holds the resolver's own code here and not an errno, which is why gai_strerror can
    // translate it.
    EXPECT_NE(text.find(gai_strerror(e.error())), std::string::npos) << text;
  }
}

TEST(Socket, ReceivesFromAPeerAndNoticesItClosing) {
  OneShotPeer peer("abcd");
  Socket s("127.0.0.1", peer.port());
  ASSERT_GE(s.getFd(), 0);
  s.setNoDelay();
  char buf[10];
  // Ten bytes are asked for and four arrive before the peer closes, so the call throws. The four
  // received are already in the buffer, as the next check shows.
  EXPECT_THROW(s.recvAll(buf, sizeof buf), SocketShutdown);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // Asking for nothing returns 0 at once, even though the peer has closed.
  EXPECT_EQ(s.recvAll(buf, 0), 0u);
  s.close();
  EXPECT_EQ(s.getFd(), -1);
  EXPECT_NO_THROW(s.close()) << "a second close does nothing";
  EXPECT_NO_THROW(s.shutdown());
}

TEST(Socket, ConnectionRefusedIsASocketErrorInConnect) {
  std::string port;
  {
    OneShotPeer gone("");
    port = gone.port();
    // This one connection lets the peer's thread finish. When the block ends, the listener is
    // closed and the saved port has nobody behind it.
    Socket once("127.0.0.1", port.c_str());
    once.close();
  }
  try {
    Socket s("127.0.0.1", port.c_str());
    FAIL();
  } catch (const SocketError& e) {
    EXPECT_STREQ(e.call(), "connect");
    EXPECT_NE(std::string(e.what()).find("SocketError on sd "), std::string::npos);
  }
}

TEST(Socket, AWaitThatRunsOutReadsAsWouldBlock) {
  // A listener that never accepts: the connection stands, nothing arrives.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes the handshake for a queued connection, so connect succeeds although
  // accept is never called.
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  Socket s("127.0.0.1", port.c_str());
  // Without a limit the recv below would wait forever, since nobody sends.
  s.setTimeouts(50);
  char buf[4];
  bool wouldBlock = false;
  // The flag is what says that the wait ran out; the 0 alone does not.
  EXPECT_EQ(s.recv(buf, sizeof buf, &wouldBlock), 0);
  EXPECT_TRUE(wouldBlock);
  // A wait that runs out is no error for recvAll: it returns the bytes it has so far, here none,
  // whereas a closing peer makes it throw.
  EXPECT_EQ(s.recvAll(buf, sizeof buf), 0u);
  s.close();
  ::close(listener);
}

TEST(Socket, BlockingFlagKeepsTheOtherFlags) {
  OneShotPeer peer("x");
  Socket s("127.0.0.1", peer.port());
  s.setBlocking(false);
  s.setBlocking(true);
  EXPECT_EQ(s.getError(), 0);
  s.close();
}

TEST(HokeSocket, ArgumentsMustBeWholeDecimalNumbers) {
  struct Case {
    const char* cid;
    const char* port;
    const char* what;
  };
  // The exception's text is the name of the argument at fault. 4294967296 is 2 to the 32nd, one
  // more than a 32-bit context id can hold.
  const Case cases[] = {{"3x", "1024", "addr"},    {"3", "10 24", "port"},
                        {nullptr, "1024", "addr"}, {"3", nullptr, "port"},
                        {"-1", "1024", "addr"},    {"4294967296", "1", "addr"}};
  for (const Case& c : cases) {
    HokeSocket s;
    try {
      s.connect(c.cid, c.port);
      FAIL() << (c.cid ? c.cid : "null");
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
}

TEST(HokeSocket, WithoutAFamilyNoConnectionIsTried) {
  // The family is a static shared by the whole process, so the old value is put back for the tests
  // that follow.
  const int saved = HokeSocket::hokeAFValue;
  HokeSocket::hokeAFValue = -1;
  HokeSocket s;
  EXPECT_THROW(s.connect("2", "1024"), HokeInitException);
  EXPECT_EQ(s.getFd(), -1);
  HokeSocket::hokeAFValue = saved;
  EXPECT_STREQ(HokeInitException().what(), "HOKE did not initialize properly");
  EXPECT_STREQ(SocketShutdown().what(), "SocketShutdown");
}

// Answers VM-socket connections through the seam with one end of a socket
// pair, keeping the address each asked for, or refuses them.
class VmSocketHost : public Platform::Host {
 public:
  ~VmSocketHost() override {
    // The host keeps and closes only the far ends; the near ends belong to the sockets that asked
    // for them.
    for (int fd : peers) ::close(fd);
  }
  int openDevice(const std::string&, int) override { return ENOENT; }
  void deviceRequest(const std::string&, Platform::DeviceCall& call) override {
    call.result = -1;
    call.error = ENOTTY;
  }
  void hypervisorCall(Platform::HvCall& call) override {
    call.status = 0xFFFFFFFFu;
    call.error = ENOSYS;
  }
  int connectVmSocket(uint32_t contextId, uint32_t port, int* fd) override {
    // Recorded before the refusal is considered, so a refused attempt can be seen too.
    asked.emplace_back(contextId, port);
    if (refuse != 0) return refuse;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return errno;
    peers.push_back(pair[1]);
    *fd = pair[0];
    return 0;
  }

  std::vector<std::pair<uint32_t, uint32_t>> asked;
  std::vector<int> peers;
  // An errno to answer with, or 0 to connect.
  int refuse = 0;
};

// Sets a family so that connect gets past its check for one, and routes the connection to the host
// above. Both are process-wide and are undone after each test.
class HokeSocketOverSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFamily = HokeSocket::hokeAFValue;
    HokeSocket::hokeAFValue = 40;
    Platform::installHost(&host);
  }
  void TearDown() override {
    Platform::installHost(nullptr);
    HokeSocket::hokeAFValue = savedFamily;
  }
  VmSocketHost host;
  int savedFamily = -1;
};

TEST_F(HokeSocketOverSeam, ContextIdIsAWholeDecimalOrItsFourDottedBytes) {
  struct Case {
    const char* text;
    uint32_t contextId;
  };
  const Case cases[] = {{"16909060", 0x01020304}, {"1.2.3.4", 0x01020304},
                        {"0.0.1.2", 258},         {"10.0.0.1", 0x0A000001},
                        {"0.0.0.0", 0},           {"255.255.255.254", 0xFFFFFFFE}};
  for (const Case& c : cases) {
    HokeSocket s;
    s.connect(c.text, "5000");
    EXPECT_GE(s.getFd(), 0) << c.text;
    // Stops the test before back() would be called on an empty vector.
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back(), std::make_pair(c.contextId, 5000u)) << c.text;
    s.close();
  }
  const size_t connections = host.asked.size();
  // The leading space, the signs and the four-digit part are forms that the C library's number
  // conversions would accept, so the parser must rule them out itself.
  for (const char* bad : {"1.2.3", "1.2.3.256", "1..2.3", "1.2.3.4.", ".1.2.3", "1.2.3.4.5",
                          "1.2.3.0004", "1.2.3.+4", "1.2.3.4x", "1.2.3.-4", " 1.2.3.4", ""}) {
    HokeSocket s;
    try {
      s.connect(bad, "5000");
      // Records the failure without leaving the test, so the remaining texts are still tried.
      ADD_FAILURE() << "taken: '" << bad << "'";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "addr") << bad;
    }
  }
  EXPECT_EQ(host.asked.size(), connections) << "a refused address reached the peer";
}

TEST_F(HokeSocketOverSeam, ARefusedConnectionIsASocketErrorOfConnect) {
  host.refuse = ECONNRESET;
  HokeSocket s;
  try {
    s.connect("1.2.3.4", "5000");
    ADD_FAILURE() << "connected";
  } catch (const SocketError& e) {
    // The descriptor reads -1 because a refused connection never yields one.
    EXPECT_EQ(std::string(e.what()),
              "SocketError on sd -1, in connect: Connection reset by peer (104)");
  }
  EXPECT_EQ(s.getFd(), -1);
}

TEST(SocketError, TextNamesDescriptorCallAndError) {
  // The constructor takes call, error and descriptor, while the text puts the descriptor first.
  SocketError e("send", 32, 7);
  EXPECT_EQ(std::string(e.what()), "SocketError on sd 7, in send: Broken pipe (32)");
}

}  // namespace
