// The real device, driven with open and ioctl.
#pragma once

#include "Backend.h"

namespace Platform {

class NativeBackend final : public Backend {
 public:
  static NativeBackend& instance();
  int open(const char* path, int flags) override;
  int request(int fd, const OpenDevice& device, unsigned long request, void* arg) override;
  // No hypervisor is reachable from this build: ENOSYS.
  HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs) override;
  // The machine's own VM sockets.
  int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                      VmSocketFailure* failure) override;
};

}  // namespace Platform
