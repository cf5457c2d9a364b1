// Stream sockets for the library's socket IO channel: a TCP client socket
// and (HokeSocket.h) its VM-socket sibling.  The library knows nothing of
// messages; it connects, sends and receives bytes.
//
// A socket object owns its descriptor from connection until `close`;
// destroying the object does not close it, the owner closes it first.
// Failing system calls throw SocketError naming the call; a peer that closes
// mid-read throws SocketShutdown; argument errors are std::invalid_argument
// with "addr" or "port".
#pragma once

#include <cstdint>

namespace Sockets {

class Socket {
 public:
  Socket() = default;
  // Connects (blocking) to node and service.
  Socket(const char* node, const char* service);
  // Adopts an open descriptor.
  explicit Socket(int fd) : mFd(fd) {}
  virtual ~Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  virtual void connect(const char* node, const char* service);
  virtual void connect(const char* node, const char* service, bool blocking);

  int getFd() const { return mFd; }
  void setNoDelay();
  void setBlocking(bool blocking);
  // Send and receive waits of at most `milliseconds` (0: wait forever); a
  // wait that runs out reads as "would block".
  void setTimeouts(uint32_t milliseconds);

  // One receive: 0 bytes from the peer throws SocketShutdown; EAGAIN returns
  // 0 with *wouldBlock set.
  int recv(void* buffer, uint32_t length, bool* wouldBlock);
  // Receives until `length` bytes arrived or a receive would block.
  uint32_t recvAll(void* buffer, uint32_t length);
  // One send without SIGPIPE; EAGAIN returns 0 with *wouldBlock set.
  int send(const void* buffer, uint32_t length, bool* wouldBlock);
  uint32_t sendAll(const void* buffer, uint32_t length);

  void shutdown();
  void close();
  int getError();

 protected:
  int mFd = -1;
};

}  // namespace Sockets
