// The shape of every FW_* call that runs one kernel command:
//
//   return RunCommandWrapper("FW_GetThing", lib, param,
//       [&] { return out != nullptr; },                    // arguments, else 3
//       [&] { return new CQrelFWCmdGetThing(port, ...); },  // the command
//       [&](const uint8_t* reply) { *out = ...; });         // copy-out on 0
//
// On top of the entry-point template (entry and exit lines, 2 for a null
// handle, exceptions into statuses) it checks the arguments before anything
// is built, evaluates the command, and copies out only after the kernel
// answered 0, so the caller's outputs keep their contents on any failure.
// The reply goes back to the handle and the command is deleted on every
// path.  A copy-out may return a status of its own instead of nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "api/QrelFWEntryPoint.h"
#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

// The wrappers' request parameter as the IO channel takes it; null is 0,
// the handle's default.
inline uint32_t RequestParam(const void* param) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
}

// The wrapper's work without the entry-point frame, for entry points whose
// frame differs from RunEntryPoint's.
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

template <typename Check, typename Make, typename CopyOut>
FWStatus_t RunCommandWrapper(const char* name, FWLibHandle_t lib, void* param, Check&& argumentsOk,
                             Make&& make, CopyOut&& copyOut) {
  return RunEntryPoint(name, lib, [&]() -> FWStatus_t {
    return EvalCommand(lib, param, argumentsOk, make, copyOut);
  });
}

// For commands whose reply the caller does not need.
inline void NoCopyOut(const uint8_t*) {}
inline bool NoArguments() {
  return true;
}

}  // namespace QrelFirewall
