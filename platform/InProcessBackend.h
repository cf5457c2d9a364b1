// A simulated host linked into the process, installed by unit tests.
#pragma once

#include <mutex>

#include "HostedBackend.h"

namespace Platform {

class InProcessBackend final : public HostedBackend {
 public:
  static InProcessBackend& instance();
  void install(Host* host);
  bool installed() const;
  int open(const char* path, int flags) override;
  int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                      VmSocketFailure* failure) override;

 protected:
  bool exchange(int fd, const OpenDevice& device, DeviceCall& call) override;
  bool exchange(HvCall& call) override;

 private:
  // Also keeps calls into the host one at a time.
  mutable std::mutex mutex_;
  Host* host_ = nullptr;
};

}  // namespace Platform
