// What answers where there is neither a device nor a simulated host: the
// calls fail as on a host without the module.
#pragma once

#include "Backend.h"

namespace Platform {

class AbsentBackend final : public Backend {
 public:
  static AbsentBackend& instance();
  // ENOENT, as for a missing device node.
  int open(const char* path, int flags) override;
  int request(int fd, const OpenDevice& device, unsigned long request, void* arg) override;
  // ENOSYS, as where no hypervisor exists.
  HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs) override;
  // EAFNOSUPPORT: no VM-socket family to make a socket of.
  int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                      VmSocketFailure* failure) override;
};

}  // namespace Platform
