// Per-filter flow calls behind the FW_*FilterFlow* entry points.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWFlowRecords.h"

namespace QrelFirewall {

// A null filter or record is refused with FW_STATUS_INVALID_ARGUMENT.
FWStatus_t ConfigureFilterFlowExclusion(const char* filter, const FWFlowExclusion_t* record);
FWStatus_t ConfigureFilterFlowCollection(const char* filter, uint32_t flags);
FWStatus_t DeleteFilterFlows(const char* filter);
// recent may be null. With mode 2 it is not written, so set it before the call if it is read
// afterwards.
FWStatus_t AddFilterFlows(const char* filter, const char* uuid, uint32_t index,
                          const char* kernelName, uint32_t config, uint8_t window, uint8_t mode,
                          uint32_t* recent);

}  // namespace QrelFirewall
