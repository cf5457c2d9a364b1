/*
 * Answers each backend call with a fixed failure and keeps no state, so one shared instance is
 * enough.
 */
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

// open never yields a descriptor, so no fd can belong here.
int AbsentBackend::request(int, const OpenDevice&, unsigned long, void*) {
  errno = EBADF;
  return -1;
}

// Unlike the other calls, the error travels in the result and errno stays untouched.
HvResult AbsentBackend::hypervisorCall(uint32_t, HvArg*, size_t) {
  return HvResult{kNoCallStatus, ENOSYS};
}

int AbsentBackend::vmSocketConnect(int, uint32_t, uint32_t, uint64_t, VmSocketFailure* failure) {
  return vmSocketFailed(failure, "socket", EAFNOSUPPORT, -1);
}

}  // namespace Platform
