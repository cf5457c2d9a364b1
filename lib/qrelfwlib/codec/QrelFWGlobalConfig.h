// The global configuration message <-> FWGlobalConfig_t, behind the
// FW_*GlobalConfig entry points; failures inside are thrown.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qrelfw/FWCodecs.h"

namespace QrelFirewall {

FWStatus_t LoadGlobalConfigFile(const char* path, FWGlobalConfig_t* out);
FWStatus_t LoadGlobalConfig(const void* data, uint32_t length, FWGlobalConfig_t* out);
FWStatus_t SaveGlobalConfig(const char* path, const FWGlobalConfig_t* config);
FWStatus_t SaveGlobalConfig2(FILE* stream, const FWGlobalConfig_t* config);

}  // namespace QrelFirewall
