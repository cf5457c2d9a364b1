#include "InProcessBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

InProcessBackend& InProcessBackend::instance() {
  // Built on first use: a test may install its host from a static
  // initializer that runs before this file's own.
  static InProcessBackend backend;
  return backend;
}

void InProcessBackend::install(Host* host) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_ = host;
}

bool InProcessBackend::installed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_ != nullptr;
}

int InProcessBackend::open(const char* path, int flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int err = host_ != nullptr ? host_->openDevice(path, flags) : ENOENT;
  if (err != 0) {
    errno = err;
    return -1;
  }
  // A real descriptor keeps numbering and closing honest.
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

int InProcessBackend::vmSocketConnect(int, uint32_t contextId, uint32_t port, uint64_t,
                                      VmSocketFailure* failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  int fd = -1;
  const int err = host_ != nullptr ? host_->connectVmSocket(contextId, port, &fd) : ECONNREFUSED;
  if (err != 0) return vmSocketFailed(failure, "connect", err, -1);
  return fd;
}

bool InProcessBackend::exchange(int, const OpenDevice& device, DeviceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The host was removed since the device was opened: nobody answers.
  if (host_ == nullptr) return false;
  host_->deviceRequest(device.path, call);
  return true;
}

bool InProcessBackend::exchange(HvCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (host_ == nullptr) return false;
  host_->hypervisorCall(call);
  return true;
}

}  // namespace Platform
