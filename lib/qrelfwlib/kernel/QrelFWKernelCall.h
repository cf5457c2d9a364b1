// One kernel command evaluated through the handle: the work every FW_* call
// that runs a command shares, and the way evaluation inside the library
// reaches the kernel without going through those calls, which live above it.
//
// EvalCommand checks the arguments before anything is built, evaluates the
// command, and copies out only after the kernel answered 0, so the caller's
// outputs keep their contents on any failure.  The reply goes back to the
// handle and the command is deleted on every path.  A copy-out may return a
// status of its own instead of nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWLib.h"
#include "support/QrelFWEntryPoint.h"

namespace QrelFirewall {

// The request parameter as the IO channel takes it; null is 0, the handle's
// default.
inline uint32_t RequestParam(const void* param) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
}

template <typename Check, typename Make, typename CopyOut>
FWStatus_t EvalCommand(FWLibHandle_t lib, void* param, Check&& argumentsOk, Make&& make,
                       CopyOut&& copyOut) {
  if (!argumentsOk()) return FW_STATUS_INVALID_ARGUMENT;
  std::unique_ptr<CQrelFWCmd> cmd(make());
  void* reply = nullptr;
  uint32_t size = 0;
  FWStatus_t status = cmd->eval(lib, &reply, &size, RequestParam(param));
  if (status != FW_STATUS_OK) return status;
  struct Release {
    CQrelFWCmd* cmd;
    FWLibHandle_t lib;
    void* reply;
    ~Release() { cmd->releaseReply(lib, reply); }
  } release{cmd.get(), lib, reply};
  const uint8_t* body = static_cast<const uint8_t*>(reply);
  if constexpr (std::is_void_v<decltype(copyOut(body))>) {
    copyOut(body);
    return FW_STATUS_OK;
  } else {
    return copyOut(body);
  }
}

// For commands whose reply the caller does not need.
inline void NoCopyOut(const uint8_t*) {}
inline bool NoArguments() {
  return true;
}

// One command run from inside the library exactly as the FW_* call named
// `name` runs it: the same api debug lines around it, 2 for a null handle,
// exceptions turned into their codes, `read` given the reply only when the
// kernel answered 0.
template <typename Make, typename Read>
FWStatus_t RunKernelCall(const char* name, FWLibHandle_t lib, Make&& make, Read&& read) {
  return RunEntryPoint(name, lib,
                       [&] { return EvalCommand(lib, nullptr, NoArguments, make, read); });
}

}  // namespace QrelFirewall
