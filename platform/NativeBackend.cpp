/*
 * Passes device opens and requests straight to the kernel and sets up VM-socket connections on the
 * machine's own socket layer. The object holds no state, so its calls need no lock. Failures come
 * back as -1, except for a hypervisor call, which is refused through its result struct without
 * looking at the arguments.
 */
#include "NativeBackend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byteorder/ByteOrder.h"

namespace Platform {

NativeBackend& NativeBackend::instance() {
  static NativeBackend backend;
  return backend;
}

int NativeBackend::open(const char* path, int flags) {
  return ::open(path, flags | O_CLOEXEC);
}

int NativeBackend::request(int fd, const OpenDevice&, unsigned long request, void* arg) {
  return ::ioctl(fd, request, arg);
}

HvResult NativeBackend::hypervisorCall(uint32_t, HvArg*, size_t) {
  return HvResult{kNoCallStatus, ENOSYS};
}

int NativeBackend::vmSocketConnect(int family, uint32_t contextId, uint32_t port,
                                   uint64_t bufferSize, VmSocketFailure* failure) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return vmSocketFailed(failure, "socket", errno, -1);
  const auto failed = [&](const char* call) {
    // close may overwrite errno, so the error is saved first.
    const int error = errno;
    ::close(fd);
    return vmSocketFailed(failure, call, error, fd);
  };
  // The family's options 2 (largest buffer size) and 0 (buffer size).
  for (int option : {2, 0}) {
    // Linux VM sockets cut a buffer size to the current maximum, so the maximum is set first.
    if (::setsockopt(fd, family, option, &bufferSize, sizeof bufferSize) != 0)
      return failed("setsockopt");
  }
  // The platform's 16-byte VM-socket address, written field by field.
  uint8_t address[16] = {};
  // Family fills bytes 0-1, port 4-7 and context id 8-11; the rest must stay zero.
  ByteOrder::LE::put16(address, 0, static_cast<uint16_t>(family));
  ByteOrder::LE::put32(address, 4, port);
  ByteOrder::LE::put32(address, 8, contextId);
  sockaddr_storage storage{};
  static_assert(sizeof storage >= sizeof address);
  std::memcpy(&storage, address, sizeof address);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), sizeof address) != 0)
    return failed("connect");
  return fd;
}

}  // namespace Platform
