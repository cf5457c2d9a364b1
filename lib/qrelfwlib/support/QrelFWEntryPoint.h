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
#include "support/QrelFWEntryLog.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

// Runs `work` with the exception conversion of every entry point; some
// families report a foreign exception without a line.
template <typename Work>
FWStatus_t GuardEntryPoint(const char* name, Work&& work, bool reportForeign = true) {
  return Guard(LibraryConvention{reportForeign ? name : nullptr}, work);
}

// The entry and leaving lines around the guard, for entry points that take
// no library handle or check it themselves.
template <typename Work>
FWStatus_t RunPlainEntryPoint(const char* name, Work&& work) {
  LogEntryPoint(name);
  return LogEntryPointResult(name, GuardEntryPoint(name, work));
}

template <typename Work>
FWStatus_t RunEntryPoint(const char* name, FWLibHandle_t lib, Work&& work) {
  LogEntryPoint(name);
  if (lib == nullptr) return LogEntryPointResult(name, FW_STATUS_INVALID_LIB_HANDLE);
  return LogEntryPointResult(name, GuardEntryPoint(name, work));
}

}  // namespace QrelFirewall
