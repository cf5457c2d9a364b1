// What the two simulated-host backends share: a device request or a
// hypervisor call travels as copies of the caller's memory, sized by the
// request table, and only an answer of the request's own shape is copied
// back, never beyond a length the caller gave.
#pragma once

#include "Backend.h"

namespace Platform {

class HostedBackend : public Backend {
 public:
  int request(int fd, const OpenDevice& device, unsigned long request, void* arg) final;
  HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs) final;

 protected:
  // Hands the call to the host, which rewrites it in place; false when no
  // answer came back.
  virtual bool exchange(int fd, const OpenDevice& device, DeviceCall& call) = 0;
  virtual bool exchange(HvCall& call) = 0;
};

}  // namespace Platform
