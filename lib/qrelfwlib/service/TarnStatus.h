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

// What a status means, for the lines that report one.
constexpr const char* TarnStatusText(TarnStatus status) {
  switch (status) {
    case TarnStatus::Ok:
      return "ok";
    case TarnStatus::MissingArgument:
      return "missing argument";
    case TarnStatus::InvalidInput:
      return "invalid input";
    case TarnStatus::Failed:
      return "failed";
    case TarnStatus::BufferTooSmall:
      return "buffer too small";
    case TarnStatus::Unknown:
      return "unknown error";
    case TarnStatus::SaveFailed:
      return "save failed";
    case TarnStatus::Unsupported:
      return "unsupported";
    case TarnStatus::KernelRefused:
      return "kernel request failed";
    case TarnStatus::NotFound:
      return "profile or filter not found";
    case TarnStatus::FilterRefused:
      return "filter callback failed";
    case TarnStatus::Unavailable:
      return "unavailable";
  }
  return "unknown error";
}

// The first failure of a walk that goes on after one.
inline void KeepFirstFailure(TarnStatus& first, TarnStatus status) {
  if (first == TarnStatus::Ok) first = status;
}

}  // namespace QrelTarn
