// One kernel command run from inside the library exactly as the FW_* call
// named `name` runs it: the same api debug lines around it, 2 for a null
// handle, the library's exceptions turned into their code with the same
// warning and anything else into 5, and `read` given the reply only when
// the kernel answered 0.  Evaluation reaches the kernel this way rather
// than through the public calls, which live above it.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWLib.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

template <typename Make, typename Read>
FWStatus_t RunKernelCall(const char* name, FWLibHandle_t lib, Make&& make, Read&& read) {
  if (LogLevel(FW_LOG_API) > 0) Log(LOG_DEBUG, "[DEBUG(%s)] %s.\n", LogName(FW_LOG_API), name);
  FWStatus_t status = FW_STATUS_INVALID_LIB_HANDLE;
  if (lib != nullptr) {
    try {
      std::unique_ptr<CQrelFWCmd> cmd(make());
      void* reply = nullptr;
      uint32_t size = 0;
      status = cmd->eval(lib, &reply, &size, 0);
      if (status == FW_STATUS_OK) {
        struct Release {
          CQrelFWCmd* cmd;
          FWLibHandle_t lib;
          void* reply;
          ~Release() { cmd->releaseReply(lib, reply); }
        } release{cmd.get(), lib, reply};
        read(static_cast<const uint8_t*>(reply));
      }
    } catch (const CQrelFWException& e) {
      Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
      status = e.getCode();
    } catch (...) {
      Log(LOG_WARNING, "[WARN] %s: encountered internal error\n", name);
      status = FW_STATUS_UNKNOWN_ERROR;
    }
  }
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s: %s\n", LogName(FW_LOG_API), name, FW_GetErrorString(status));
  return status;
}

// For commands whose reply nobody reads.
inline void IgnoreReply(const uint8_t*) {}

}  // namespace QrelFirewall
