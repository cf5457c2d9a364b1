// One way of answering the seam's calls (private to the seam).
//
// Platform.cpp chooses the backend for each open and each hypervisor call; a
// descriptor then stays with the backend that opened it.
#pragma once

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
};

}  // namespace Platform
