/*
 * Resolves a host and service to an IPv4 address, connects a stream socket to it and moves bytes
 * over it. Connecting stores the descriptor in mFd, which the remaining methods work on, so they
 * need a connected or adopted socket first. recv and send make one transfer each and report a wait
 * through wouldBlock; recvAll and sendAll repeat them until the length is met or a transfer would
 * block. close sets mFd back to -1, after which close and shutdown do nothing.
 */
#include "sockets/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "sockets/SocketException.h"

namespace Sockets {

namespace {

// Frees the resolver's results on every path out.
struct AddrInfo {
  addrinfo* list = nullptr;
  ~AddrInfo() {
    if (list) ::freeaddrinfo(list);
  }
};

}  // namespace

Socket::Socket(const char* node, const char* service) {
  Socket::connect(node, service, true);
}

void Socket::connect(const char* node, const char* service) {
  connect(node, service, true);
}

void Socket::connect(const char* node, const char* service, bool blocking) {
  if (node == nullptr) throw std::invalid_argument("addr");
  if (service == nullptr) throw std::invalid_argument("port");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  AddrInfo result;
  int rc = ::getaddrinfo(node, service, &hints, &result.list);
  // The resolver returns its own EAI code instead of setting errno, so the text comes from
  // gai_strerror and not strerror.
  if (rc != 0) throw SocketError("getaddrinfo", rc, mFd, ::gai_strerror(rc));
  if (result.list == nullptr)
    throw SocketError("getaddrinfo", EAI_NONAME, mFd, ::gai_strerror(EAI_NONAME));
  const addrinfo* first = result.list;
  int fd = ::socket(first->ai_family, first->ai_socktype | SOCK_CLOEXEC, first->ai_protocol);
  if (fd < 0) throw SocketError("socket", errno, fd);
  // Stored before connecting because setBlocking works on mFd; the handler below resets it when a
  // step fails.
  mFd = fd;
  try {
    if (!blocking) setBlocking(false);
    if (::connect(fd, first->ai_addr, first->ai_addrlen) != 0) {
      int err = errno;
      // The connect goes on in the background. The socket is kept, and getError tells the outcome
      // once it turns writable.
      if (!blocking && err == EINPROGRESS) return;
      throw SocketError("connect", err, fd);
    }
  } catch (...) {
    // A socket that never connected has no owner to close it.
    ::close(fd);
    mFd = -1;
    throw;
  }
}

void Socket::setNoDelay() {
  int on = 1;
  if (::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    throw SocketError("setsockopt", errno, mFd);
}

void Socket::setBlocking(bool blocking) {
  int flags = ::fcntl(mFd, F_GETFL);
  if (flags < 0) throw SocketError("fcntl", errno, mFd);
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (::fcntl(mFd, F_SETFL, flags) != 0) throw SocketError("fcntl", errno, mFd);
}

void Socket::setTimeouts(uint32_t milliseconds) {
  timeval tv{};
  // 2500 ms becomes 2 s and 500000 us; tv_usec has to stay below one million.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  if (::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(mFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
    throw SocketError("setsockopt", errno, mFd);
}

int Socket::recv(void* buffer, uint32_t length, bool* wouldBlock) {
  *wouldBlock = false;
  ssize_t n;
  do {
    n = ::recv(mFd, buffer, length, 0);
  } while (n < 0 && errno == EINTR);
  // A zero-length request can also yield 0, so only a non-empty one takes 0 as the peer's close.
  if (n == 0 && length > 0) throw SocketShutdown();
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      *wouldBlock = true;
      return 0;
    }
    throw SocketError("recv", errno, mFd);
  }
  return static_cast<int>(n);
}

uint32_t Socket::recvAll(void* buffer, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    bool wouldBlock = false;
    int n = recv(static_cast<char*>(buffer) + done, length - done, &wouldBlock);
    // A peer that closes midway throws out of recv, so a short count comes only from a receive
    // that would block.
    if (wouldBlock) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

int Socket::send(const void* buffer, uint32_t length, bool* wouldBlock) {
  *wouldBlock = false;
  ssize_t n;
  do {
    n = ::send(mFd, buffer, length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      *wouldBlock = true;
      return 0;
    }
    throw SocketError("send", errno, mFd);
  }
  return static_cast<int>(n);
}

uint32_t Socket::sendAll(const void* buffer, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    bool wouldBlock = false;
    int n = send(static_cast<const char*>(buffer) + done, length - done, &wouldBlock);
    if (wouldBlock) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

void Socket::shutdown() {
  if (mFd < 0) return;
  if (::shutdown(mFd, SHUT_RDWR) != 0) throw SocketError("shutdown", errno, mFd);
}

void Socket::close() {
  if (mFd < 0) return;
  int fd = mFd;
  // Forgotten before the call, so that a failed close is not repeated on a number the system may
  // have handed out again.
  mFd = -1;
  if (::close(fd) != 0 && errno != EINTR) throw SocketError("close", errno, fd);
}

// Reading SO_ERROR also clears it, so a second call gives 0 unless a new error has come in.
int Socket::getError() {
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
    throw SocketError("getsockopt", errno, mFd);
  return error;
}

}  // namespace Sockets
