// One device request as a handler sees it: copies of the header, block and
// buffers, which the handler rewrites in place and never resizes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Platform.h"
#include "platform/RequestTable.h"

namespace Sim {

class SimRequest {
 public:
  SimRequest(Platform::DeviceKind device, Platform::DeviceCall& call)
      : device_(device), call_(call) {}

  Platform::DeviceKind device() const { return device_; }
  uint32_t number() const { return call_.request; }
  std::vector<uint8_t>& block() { return call_.block; }
  // The i-th buffer the block points to; empty when the caller gave none.
  std::vector<uint8_t>& buffer(size_t i) { return call_.buffers.at(i); }
  uint32_t headerLength() const;

  // The kernel's status word in the request header (firewall device only).
  void setStatus(int32_t status);
  // The device call itself fails with this error number.
  void fail(int err);

  // Faults that shape the answer, taken for this request before the handler.
  std::optional<int64_t> countOverride;
  bool namesWithoutNul = false;
  bool badState = false;
  std::optional<uint32_t> commandStatus;

 private:
  Platform::DeviceKind device_;
  Platform::DeviceCall& call_;
};

}  // namespace Sim
