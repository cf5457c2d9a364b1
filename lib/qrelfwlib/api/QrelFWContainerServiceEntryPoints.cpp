// Nothing thrown leaves the container service's entry points: running out of
// memory is 8, any other foreign failure 5.  A call that takes the service's
// lock, made from a callback that runs under it (a printing function, a
// generic channel's request) or under another of the library's locks, is
// refused with 7 before it does anything.
#include "api/QrelFWCallbackRefusal.h"
#include "qrelfw/FWContainerService.h"
#include "services/QrelFWContainerService.h"
#include "services/QrelFWContainerServiceCalls.h"
#include "support/QrelFWGuard.h"

using namespace QrelFirewall;

namespace {

template <typename Work>
FWStatus_t underServiceLock(const char* name, Work&& work) {
  if (const FWStatus_t refused =
          RefuseCallFromCallback(name, CQrelFWContainerService::lockHeldByCurrentThread()))
    return refused;
  return Guard(ClosedConvention{}, work);
}

}  // namespace

FWStatus_t ContainerService_ApplyContainerSet(const tarn::ContainerSet* set,
                                              ContainerNameSet_t** changed) {
  return underServiceLock("ContainerService_ApplyContainerSet",
                          [&] { return ApplyContainerSet(set, changed); });
}

FWStatus_t ContainerService_ApplyContainerSetData(const void* data, uint32_t length,
                                                  ContainerNameSet_t** changed) {
  return underServiceLock("ContainerService_ApplyContainerSetData",
                          [&] { return ApplyContainerSetData(data, length, changed); });
}

FWStatus_t ContainerService_LoadContainerSetFile(const char* path, ContainerNameSet_t** changed) {
  return underServiceLock("ContainerService_LoadContainerSetFile",
                          [&] { return LoadContainerSetFile(path, changed); });
}

FWStatus_t ContainerService_SetConfigPath(const char* path) {
  return Guard(ClosedConvention{}, [&] { return SetContainerConfigPath(path); });
}

FWStatus_t ContainerService_Print(fw_pretty_printing_t fn, void* ctx) {
  return underServiceLock("ContainerService_Print", [&] { return PrintContainerService(fn, ctx); });
}

FWStatus_t ContainerService_FreeNameSet(ContainerNameSet_t* changed) {
  return Guard(ClosedConvention{}, [&] { return FreeContainerNameSet(changed); });
}

FWStatus_t FW_PrintContainerService(fw_pretty_printing_t fn, void* ctx) {
  return underServiceLock("FW_PrintContainerService",
                          [&] { return PrintContainerService(fn, ctx); });
}
