// A serialised FlowRequest as a plain record, behind FW_LoadFlowRequest.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowRecords.h"

namespace QrelFirewall {

FWStatus_t LoadFlowRequest(const void* data, uint32_t length, FWFlowRequestParams_t* out);

}  // namespace QrelFirewall
