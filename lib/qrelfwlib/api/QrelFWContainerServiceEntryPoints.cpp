// Nothing thrown leaves the container service's entry points: running out of
// memory is 8, any other foreign failure 5.
#include "qrelfw/FWContainerService.h"
#include "services/QrelFWContainerServiceCalls.h"
#include "support/QrelFWGuard.h"

using namespace QrelFirewall;

FWStatus_t ContainerService_ApplyContainerSet(const tarn::ContainerSet* set,
                                              ContainerNameSet_t** changed) {
  return Guard(ClosedConvention{}, [&] { return ApplyContainerSet(set, changed); });
}

FWStatus_t ContainerService_ApplyContainerSetData(const void* data, uint32_t length,
                                                  ContainerNameSet_t** changed) {
  return Guard(ClosedConvention{}, [&] { return ApplyContainerSetData(data, length, changed); });
}

FWStatus_t ContainerService_LoadContainerSetFile(const char* path, ContainerNameSet_t** changed) {
  return Guard(ClosedConvention{}, [&] { return LoadContainerSetFile(path, changed); });
}

FWStatus_t ContainerService_SetConfigPath(const char* path) {
  return Guard(ClosedConvention{}, [&] { return SetContainerConfigPath(path); });
}

FWStatus_t ContainerService_Print(fw_pretty_printing_t fn, void* ctx) {
  return Guard(ClosedConvention{}, [&] { return PrintContainerService(fn, ctx); });
}

FWStatus_t ContainerService_FreeNameSet(ContainerNameSet_t* changed) {
  return Guard(ClosedConvention{}, [&] { return FreeContainerNameSet(changed); });
}

FWStatus_t FW_PrintContainerService(fw_pretty_printing_t fn, void* ctx) {
  return ContainerService_Print(fn, ctx);
}
