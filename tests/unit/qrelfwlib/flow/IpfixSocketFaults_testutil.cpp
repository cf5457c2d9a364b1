// The test binary's own socket() and setsockopt(): the library, linked into
// it, calls these, which fail while a fault is set and otherwise pass the
// call on to the C library's.
#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>

#include "IpfixSocketFaults.h"

namespace {

std::atomic<int> gOpenError{0};
std::atomic<int> gSetOptionError{0};

std::atomic<int>& errorOf(QrelFirewall::testing::SocketCall call) {
  return call == QrelFirewall::testing::SocketCall::Open ? gOpenError : gSetOptionError;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int socket(int domain, int type, int protocol) noexcept {
  static const auto real = next<int (*)(int, int, int)>("socket");
  if (const int error = gOpenError.load()) {
    errno = error;
    return -1;
  }
  return real(domain, type, protocol);
}

extern "C" int setsockopt(int fd, int level, int name, const void* value,
                          socklen_t length) noexcept {
  static const auto real = next<int (*)(int, int, int, const void*, socklen_t)>("setsockopt");
  if (const int error = gSetOptionError.load()) {
    errno = error;
    return -1;
  }
  return real(fd, level, name, value, length);
}

namespace QrelFirewall::testing {

SocketFault::SocketFault(SocketCall call, int error) : mCall(call) {
  errorOf(call).store(error);
}

SocketFault::~SocketFault() {
  errorOf(mCall).store(0);
}

}  // namespace QrelFirewall::testing
