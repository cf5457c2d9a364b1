// The socket library's errors.  SocketError names the failing call, the
// error number and the descriptor; SocketShutdown means the peer closed the
// connection; HokeInitException means no VM-socket family is available.
#pragma once

#include <exception>
#include <string>

namespace Sockets {

class SocketException : public std::exception {
 public:
  const char* what() const noexcept override = 0;
};

class SocketError : public SocketException {
 public:
  // `text` is the error's own text (strerror, or the resolver's message).
  SocketError(const char* call, int error, int fd, const std::string& text);
  // The system's text for `error`.
  SocketError(const char* call, int error, int fd);

  const char* what() const noexcept override { return mMessage.c_str(); }
  const char* call() const { return mCall; }
  int error() const { return mError; }
  int fd() const { return mFd; }

 private:
  const char* mCall;
  int mError;
  int mFd;
  std::string mMessage;
};

class SocketShutdown : public SocketException {
 public:
  const char* what() const noexcept override { return "SocketShutdown"; }
};

class HokeInitException : public SocketException {
 public:
  const char* what() const noexcept override { return "HOKE did not initialize properly"; }
};

}  // namespace Sockets
