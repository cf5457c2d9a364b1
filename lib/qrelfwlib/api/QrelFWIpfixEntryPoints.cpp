// The flat IPFIX interface: every call reaches the controller singleton and
// turns whatever it throws into a status.  From the printing function of
// IpfixController_PrintConfig, which runs under the controller's lock, and
// from any other callback that runs under one of the library's locks, every
// call is refused with 7 before it does anything.
#include "api/QrelFWCallbackRefusal.h"
#include "flow/QrelIpfixController.h"
#include "flow/QrelIpfixGuard.h"
#include "qrelfw/FWIpfix.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWLog.h"

namespace {

using QrelFirewall::CQrelIpfixController;
using QrelFirewall::LogError;

// Adds the controller's own lock to the general callback test. FW_STATUS_OK, being zero, lets the
// caller go on; any other value is the refusal to return.
FWStatus_t refusedFromCallback(const char* name) {
  return QrelFirewall::RefuseCallFromCallback(name,
                                              CQrelIpfixController::lockHeldByCurrentThread());
}

// The refusal comes first, so a thread that already holds the controller's lock never gets as far
// as the controller.
template <typename Work>
FWStatus_t guarded(const char* name, const char* otherMessage, Work&& work) {
  if (const FWStatus_t refused = refusedFromCallback(name)) return refused;
  // getInstance is called inside the guarded lambda, so an exception thrown while the singleton is
  // being created becomes a status too.
  return QrelFirewall::Guard(QrelFirewall::IpfixConvention{otherMessage},
                             [&] { return work(*CQrelIpfixController::getInstance()); });
}

// The message a call hands to IpfixConvention. Loading from bytes and saving use the unknown text;
// the other guarded calls use the exception text.
constexpr const char* kCaughtException = QrelFirewall::kIpfixCaughtException;
constexpr const char* kCaughtUnknown = QrelFirewall::kIpfixCaughtUnknown;

}  // namespace

// The null test precedes the callback refusal, so a null path gets FW_STATUS_INVALID_ARGUMENT even
// from inside a callback.
FWStatus_t IpfixController_LoadConfigFile(const char* path) {
  if (path == nullptr) {
    LogError("[ERROR] Filename not provided\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return guarded("IpfixController_LoadConfigFile", kCaughtException,
                 [&](CQrelIpfixController& controller) {
                   // Success means only that loadConfigFile returned without throwing. A thrown
                   // failure skips the next line and gets its status from Guard.
                   controller.loadConfigFile(path);
                   return FW_STATUS_OK;
                 });
}

FWStatus_t IpfixController_LoadConfig(const void* data, uint32_t length) {
  // Null is tested before length, so a null pointer with length 0 logs "Bad data" and not "Bad
  // len".
  if (data == nullptr) {
    LogError("[ERROR] Bad data\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (length == 0) {
    LogError("[ERROR] Bad len\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return guarded("IpfixController_LoadConfig", kCaughtUnknown,
                 [&](CQrelIpfixController& controller) {
                   controller.loadAndApplyConfig(data, length);
                   return FW_STATUS_OK;
                 });
}

// Unlike the load calls, this one returns the controller's own status, so a failure can arrive
// either as a value or as an exception.
FWStatus_t IpfixController_SaveConfigFile(const char* path) {
  if (path == nullptr) {
    LogError("[ERROR] Filename not provided\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return guarded("IpfixController_SaveConfigFile", kCaughtUnknown,
                 [&](CQrelIpfixController& controller) { return controller.saveConfigFile(path); });
}

FWStatus_t IpfixController_ApplyConfig() {
  return guarded("IpfixController_ApplyConfig", kCaughtException,
                 [](CQrelIpfixController& controller) {
                   controller.applyConfig();
                   return FW_STATUS_OK;
                 });
}

// Does not go through guarded: after the same refusal, the batch goes to ExportFlowBatch, whose
// status is returned directly. The arguments are not tested here.
FWStatus_t IpfixController_AddRecords(const FWFlowRecord_t* records, uint32_t count,
                                      const char* vnicText) {
  if (const FWStatus_t refused = refusedFromCallback("IpfixController_AddRecords")) return refused;
  return QrelFirewall::ExportFlowBatch(records, count, vnicText);
}

FWStatus_t IpfixController_SendRecords() {
  return guarded("IpfixController_SendRecords", kCaughtException,
                 [](CQrelIpfixController& controller) {
                   controller.sendRecords();
                   return FW_STATUS_OK;
                 });
}

// The printer must not call back into this interface, since each such call would be refused while
// the controller's lock is held. The status is the one printConfig returns.
FWStatus_t IpfixController_PrintConfig(fw_pretty_printing_t printer, void* context) {
  if (printer == nullptr) {
    LogError("[ERROR] printf function is not defined\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return guarded(
      "IpfixController_PrintConfig", kCaughtException,
      [&](CQrelIpfixController& controller) { return controller.printConfig(printer, context); });
}
