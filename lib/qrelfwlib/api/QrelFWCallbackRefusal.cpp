/*
 * Decides whether a library call made from a caller's callback must be refused, by asking which
 * locks the current thread already holds.
 */
#include "api/QrelFWCallbackRefusal.h"

#include "flow/QrelIpfixController.h"
#include "service/QrelTarnProtoBuf.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWPrettyPrinting.h"
#include "support/QrelFWReentry.h"

namespace QrelFirewall {

bool RunsCallbackUnderLibraryLock() {
  return QrelTarn::CQrelTarnProtoBuf::mPortLock.heldByCurrentThread() ||
         CQrelFWContainerService::lockHeldByCurrentThread() ||
         CQrelIpfixController::lockHeldByCurrentThread() || PrettyPrintingRunning();
}

FWStatus_t RefuseCallFromCallback(const char* call, bool ownLockHeld) {
  // Tested first because the call's own lock may also be among the four; the later test would then
  // log the wrong reason.
  if (ownLockHeld) return RefuseReentry(call);
  if (!RunsCallbackUnderLibraryLock()) return FW_STATUS_OK;
  LogError("[ERROR] %s: called from a callback that runs under another interface's lock\n", call);
  return kReentryStatus;
}

}  // namespace QrelFirewall
