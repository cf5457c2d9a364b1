/*
 * Logs a refused call as an error and gives one fixed status, which the caller can return
 * directly.
 */
#include "support/QrelFWReentry.h"

#include "support/QrelFWLog.h"

namespace QrelFirewall {

FWStatus_t RefuseReentry(const char* call) {
  if (call != nullptr)
    LogError("[ERROR] %s: called back from a callback of its own interface\n", call);
  else
    LogError("[ERROR] refused a call back from a callback of its own interface\n");
  return kReentryStatus;
}

}  // namespace QrelFirewall
