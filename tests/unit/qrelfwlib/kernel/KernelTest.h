// Fixtures shared by the message, channel, command and life-cycle tests: a
// small command with a fixed opcode and body, a loopback peer that answers
// the socket channel through the simulated host's model, and a count of
// the process's open descriptors.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmd.h"
#include "model/LibrarySocketPeer.h"
#include "model/SimHost.h"

namespace QrelFirewall::testing {

// Opcode and body size as given; the body's first byte is `mark`, the rest
// zero.  parseReply keeps the reply's first word.
class TestCmd : public CQrelFWCmd {
 public:
  TestCmd(const pyx_port_t* port, uint32_t opcode, uint32_t size, uint8_t mark = 0x5a)
      : CQrelFWCmd(port), mOpcode(opcode), mSize(size), mMark(mark) {}

  uint32_t getMsgSize() const override { return mSize; }
  uint32_t getOpcode() const override { return mOpcode; }
  std::string toString() const override { return "test" + portToString("of"); }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    if (size < mSize) return false;
    std::memset(buf, 0, mSize);
    if (mSize > 0) static_cast<uint8_t*>(buf)[0] = mMark;
    *written = mSize;
    return true;
  }
  void parseReply(void* reply, uint32_t size) override {
    ++parsed;
    if (size >= 4) firstWord = ByteOrder::LE::get32(reply, 0);
  }

  int parsed = 0;
  uint32_t firstWord = 0;

 private:
  uint32_t mOpcode;
  uint32_t mSize;
  uint8_t mMark;
};

// Open descriptors of this process.
inline int openDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory's own descriptor
}

// A listener on 127.0.0.1 (port chosen by the system) that serves one
// connection at a time: with the model's socket peer, or, when `silent`,
// reading and never answering.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(Sim::SimHost* host, bool silent = false) : mHost(host), mSilent(silent) {
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(mListen, 4);
    ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = std::to_string(ntohs(addr.sin_port));
    mThread = std::thread([this] { run(); });
  }
  ~LoopbackPeer() {
    mStop = true;
    ::shutdown(mListen, SHUT_RDWR);
    int conn = mConn.load();
    if (conn >= 0) ::shutdown(conn, SHUT_RDWR);
    mThread.join();
    ::close(mListen);
  }
  const char* port() const { return mPort.c_str(); }
  int connections() const { return mConnections; }
  // Bytes the silent peer has read.
  size_t received() const { return mReceived; }

 private:
  void run() {
    while (!mStop) {
      int conn = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) return;
      ++mConnections;
      mConn = conn;
      if (mStop) ::shutdown(conn, SHUT_RDWR);
      if (mSilent) {
        char buf[256];
        ssize_t n;
        while ((n = ::recv(conn, buf, sizeof buf, 0)) > 0) mReceived += static_cast<size_t>(n);
      } else {
        Sim::serveLibrarySocket(*mHost, conn);
      }
      mConn = -1;
      ::close(conn);
    }
  }

  Sim::SimHost* mHost;
  bool mSilent;
  int mListen = -1;
  std::atomic<int> mConn{-1};
  std::atomic<bool> mStop{false};
  std::atomic<int> mConnections{0};
  std::atomic<size_t> mReceived{0};
  std::string mPort;
  std::thread mThread;
};

// Installs the simulated host in-process for one scope.
class InProcessHost {
 public:
  InProcessHost() { Platform::installHost(&host); }
  ~InProcessHost() { Platform::installHost(nullptr); }
  Sim::SimHost host;
};

// A vNIC port of the host described by kOneVnicHost.
inline pyx_port_t vnicPort(uint32_t index) {
  pyx_port_t port;
  port.clear();
  port.setId("00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff");
  port.setAgent("ostrel-sfw");
  port.setIndex(index);
  port.setType(pyx_port_t::kVnic);
  return port;
}

inline const char* kOneVnicHost = R"({"vms": [{"worldId": 7,
  "uuid": "00112233-4455-6677-8899-aabbccddeeff", "vnics": [{"index": 1}]}]})";

}  // namespace QrelFirewall::testing
