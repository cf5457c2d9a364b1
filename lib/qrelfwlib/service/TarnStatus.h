// The service-insertion store's own status codes.  A type of their own so
// that a firewall status (FWStatus_t) cannot pass for one unconverted; the
// numbers are what the QrelTarn_* entry points return and must not change.
#pragma once

#include <cstdint>

namespace QrelTarn {

enum class TarnStatus : uint32_t {
  Ok = 0,
  MissingArgument = 1,
  InvalidInput = 2,
  Failed = 3,
  BufferTooSmall = 4,
  Unknown = 5,
  SaveFailed = 6,
  Unsupported = 7,
  KernelRefused = 8,
  NotFound = 10,
  FilterRefused = 11,
  Unavailable = 12,
};

// The number an entry point hands its caller.
constexpr uint32_t TarnCode(TarnStatus status) {
  return static_cast<uint32_t>(status);
}

}  // namespace QrelTarn
