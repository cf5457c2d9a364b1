// The container service's calls: library failures become their status;
// other exceptions pass through to the caller.
#include "services/QrelFWContainerServiceCalls.h"

#include "services/QrelFWContainerService.h"
#include "support/QrelFWGuard.h"

using namespace QrelFirewall;

namespace {

// Gives callers the container service as plain functions that return a status. Those that reach
// the service go through onService, which fetches the singleton inside the guarded lambda, so a
// failed creation is turned into a status just like a failure of the operation itself.
template <typename Operation>
FWStatus_t onService(Operation operation) {
  return Guard(LibraryFamilyConvention{},
               [&] { return operation(*CQrelFWContainerService::getInstance()); });
}

}  // namespace

// The service fills *changed once the set is applied, even when the auto-save after it fails. The
// caller should therefore look at the pointer, not the status, to decide whether there are names
// to pass on and free.
FWStatus_t QrelFirewall::ApplyContainerSet(const tarn::ContainerSet* set,
                                           ContainerNameSet_t** changed) {
  if (set == nullptr || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService([&](CQrelFWContainerService& s) { return s.applyContainerSet(*set, changed); });
}

FWStatus_t QrelFirewall::ApplyContainerSetData(const void* data, uint32_t length,
                                               ContainerNameSet_t** changed) {
  if (data == nullptr || length == 0 || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService(
      [&](CQrelFWContainerService& s) { return s.applyContainerSetData(data, length, changed); });
}

FWStatus_t QrelFirewall::LoadContainerSetFile(const char* path, ContainerNameSet_t** changed) {
  if (path == nullptr || changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *changed = nullptr;
  return onService(
      [&](CQrelFWContainerService& s) { return s.loadContainerSetFile(path, changed); });
}

FWStatus_t QrelFirewall::SetContainerConfigPath(const char* path) {
  // A null path is refused by setConfigPath itself, so it needs no check here.
  return onService([&](CQrelFWContainerService& s) { return s.setConfigPath(path); });
}

FWStatus_t QrelFirewall::PrintContainerService(fw_pretty_printing_t fn, void* ctx) {
  if (fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return onService([&](CQrelFWContainerService& s) { return s.print(fn, ctx); });
}

FWStatus_t QrelFirewall::FreeContainerNameSet(ContainerNameSet_t* changed) {
  if (changed == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Matches the release() in applyPrepared, which hands the set over to the caller.
  delete changed;
  return FW_STATUS_OK;
}
