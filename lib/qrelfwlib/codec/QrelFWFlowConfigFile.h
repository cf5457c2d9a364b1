// The flow-filter configuration as a file or bytes, behind the
// FW_*FlowConfig* entry points; failures inside are thrown.
#pragma once

#include <cstdint>

#include "qrelfw/FWCodecs.h"

namespace QrelFirewall {

FWStatus_t LoadFlowConfigFile(const char* path, FWFlowConfig_t* out);
FWStatus_t LoadFlowConfig(const void* data, uint32_t length, FWFlowConfig_t* out);
FWStatus_t SaveFlowConfigFile(const char* path, const FWFlowConfig_t* config);

}  // namespace QrelFirewall
