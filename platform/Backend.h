// One way of answering the seam's calls (private to the seam).
//
// Platform.cpp chooses the backend for each open and each hypervisor call; a
// descriptor then stays with the backend that opened it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/RequestTable.h"

namespace Platform {

// The status of a hypervisor call that no kernel answered.
inline constexpr uint32_t kNoCallStatus = 0xFFFFFFFFu;

// A device as the seam opened it.
struct OpenDevice {
  std::string path;
  DeviceKind kind = DeviceKind::Unknown;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // A descriptor, or -1 with errno set.
  virtual int open(const char* path, int flags) = 0;
  // The request's result (>= 0), or -1 with errno set.
  virtual int request(int fd, const OpenDevice& device, unsigned long request, void* arg) = 0;
  // The arguments were checked by the caller: every buffer is within
  // kMaxTransfer and has an address unless it is empty.
  virtual HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs) = 0;
  // A connected descriptor, or -1 with errno and *failure set.
  virtual int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                              VmSocketFailure* failure) = 0;
};

// Fills in *failure and errno for a VM-socket connection that failed; -1.
inline int vmSocketFailed(VmSocketFailure* failure, const char* call, int error, int fd) {
  *failure = VmSocketFailure{call, error, fd};
  errno = error;
  return -1;
}

}  // namespace Platform
