#include "AbsentBackend.h"

#include <cerrno>

namespace Platform {

AbsentBackend& AbsentBackend::instance() {
  static AbsentBackend backend;
  return backend;
}

int AbsentBackend::open(const char*, int) {
  errno = ENOENT;
  return -1;
}

int AbsentBackend::request(int, const OpenDevice&, unsigned long, void*) {
  errno = EBADF;
  return -1;
}

HvResult AbsentBackend::hypervisorCall(uint32_t, HvArg*, size_t) {
  return HvResult{kNoCallStatus, ENOSYS};
}

}  // namespace Platform
