// The container service behind the ContainerService_* entry points, for the
// service-insertion store as well: a missing argument answers 3, a library
// failure its status; other exceptions pass through.
#pragma once

#include "qrelfw/FWContainerService.h"

namespace QrelFirewall {

FWStatus_t ApplyContainerSet(const tarn::ContainerSet* set, ContainerNameSet_t** changed);
FWStatus_t ApplyContainerSetData(const void* data, uint32_t length, ContainerNameSet_t** changed);
FWStatus_t LoadContainerSetFile(const char* path, ContainerNameSet_t** changed);
FWStatus_t SetContainerConfigPath(const char* path);
FWStatus_t PrintContainerService(fw_pretty_printing_t fn, void* ctx);
FWStatus_t FreeContainerNameSet(ContainerNameSet_t* changed);

}  // namespace QrelFirewall
