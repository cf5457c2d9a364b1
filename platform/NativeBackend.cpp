#include "NativeBackend.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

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

}  // namespace Platform
