// The simulated host daemon, reached over its socket at kSimSocketPath.
//
// Each opened device is a connection of its own; a hypervisor call opens one
// for the call.
#pragma once

#include <mutex>

#include "HostedBackend.h"

namespace Platform {

class SimSocketBackend final : public HostedBackend {
 public:
  static SimSocketBackend& instance();
  // Whether the daemon's socket exists.
  static bool present();
  int open(const char* path, int flags) override;
  int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                      VmSocketFailure* failure) override;

 protected:
  bool exchange(int fd, const OpenDevice& device, DeviceCall& call) override;
  bool exchange(HvCall& call) override;

 private:
  // One request at a time, so frames on a shared connection never interleave.
  std::mutex mutex_;
};

}  // namespace Platform
