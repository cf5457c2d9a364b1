// The container service's flat entry points: library failures become their
// status; other exceptions pass through to the caller.
#include "qrelfw/FWContainerService.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

using QrelFirewall::CQrelFWException;

namespace {

// Wraps the container service singleton in plain functions that return a status. Entry points that
// need the service pass a lambda to onService, which fetches the instance and runs it; both happen
// inside the try, so a library exception from either is logged and becomes its code. Freeing a
// name set needs no service and goes straight to delete.
template <typename Operation>
FWStatus_t onService(Operation operation) {
  try {
    return operation(*CQrelFWContainerService::getInstance());
  } catch (const CQrelFWException& e) {
    QrelFirewall::Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()),
                      e.what());
    return e.getCode();
  }
}

}  // namespace

FWStatus_t ContainerService_ApplyContainerSet(const tarn::ContainerSet* set,
                                              ContainerNameSet_t** changed) {
  // A refused call leaves *changed alone. Past this check it is cleared before the service runs,
  // so a failure that comes before a set is stored leaves null there and not a stale pointer.
  if (set == nullptr || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService([&](CQrelFWContainerService& s) { return s.applyContainerSet(*set, changed); });
}

FWStatus_t ContainerService_ApplyContainerSetData(const void* data, uint32_t length,
                                                  ContainerNameSet_t** changed) {
  if (data == nullptr || length == 0 || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService(
      [&](CQrelFWContainerService& s) { return s.applyContainerSetData(data, length, changed); });
}

FWStatus_t ContainerService_LoadContainerSetFile(const char* path, ContainerNameSet_t** changed) {
  if (path == nullptr || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService(
      [&](CQrelFWContainerService& s) { return s.loadContainerSetFile(path, changed); });
}

FWStatus_t ContainerService_SetConfigPath(const char* path) {
  // The path is not checked here, so a null one reaches setConfigPath.
  return onService([&](CQrelFWContainerService& s) { return s.setConfigPath(path); });
}

FWStatus_t ContainerService_Print(fw_pretty_printing_t fn, void* ctx) {
  if (fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return onService([&](CQrelFWContainerService& s) { return s.print(fn, ctx); });
}

FWStatus_t ContainerService_FreeNameSet(ContainerNameSet_t* changed) {
  if (changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The set must have come from new and must be passed in once only; null is refused above,
  // although delete itself would accept it.
  delete changed;
  return FW_STATUS_OK;
}

FWStatus_t FW_PrintContainerService(fw_pretty_printing_t fn, void* ctx) {
  return ContainerService_Print(fn, ctx);
}
