// The shape every FW_* entry point shares:
//
//   FWStatus_t FW_GetSomething(FWLibHandle_t lib, ..., T* out) {
//     return RunEntryPoint("FW_GetSomething", lib, [&] {
//       if (!out) return FW_STATUS_INVALID_ARGUMENT;
//       ... build a command, eval it, copy its reply out, release it ...
//       return status;
//     });
//   }
//
// It logs the entry and the leaving status (component api, level 1 and up),
// answers 2 for a null handle, and turns every exception into a status: the
// library's own family into its code ("[WARN] error %d: %s"), anything else
// into 5.  Nothing thrown leaves an entry point.
#pragma once

#include "qrelfw/FWLib.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

inline void LogEntryPoint(const char* name) {
  if (LogLevel(FW_LOG_API) > 0) Log(LOG_DEBUG, "[DEBUG(%s)] %s.\n", LogName(FW_LOG_API), name);
}

inline FWStatus_t LogEntryPointResult(const char* name, FWStatus_t status) {
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s: %s\n", LogName(FW_LOG_API), name, FW_GetErrorString(status));
  return status;
}

// Runs `work` with the exception conversion of every entry point; some
// families report a foreign exception without a line.
template <typename Work>
FWStatus_t GuardEntryPoint(const char* name, Work&& work, bool reportForeign = true) {
  try {
    return work();
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  } catch (...) {
    if (reportForeign) Log(LOG_WARNING, "[WARN] %s: encountered internal error\n", name);
    return FW_STATUS_UNKNOWN_ERROR;
  }
}

template <typename Work>
FWStatus_t RunEntryPoint(const char* name, FWLibHandle_t lib, Work&& work) {
  LogEntryPoint(name);
  if (lib == nullptr) return LogEntryPointResult(name, FW_STATUS_INVALID_LIB_HANDLE);
  return LogEntryPointResult(name, GuardEntryPoint(name, work));
}

}  // namespace QrelFirewall
