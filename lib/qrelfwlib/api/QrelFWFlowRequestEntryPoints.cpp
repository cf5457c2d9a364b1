// A daemon's flow request as a plain record.
#include "api/QrelFWFlowEntryPoint.h"
#include "flow/QrelFlowRequest.h"
#include "qrelfw/FWFlowRecords.h"

using namespace QrelFirewall;

FWStatus_t FW_LoadFlowRequest(const void* data, uint32_t length, FWFlowRequestParams_t* out) {
  return RunFlowEntryPoint("FW_LoadFlowRequest",
                           [&] { return LoadFlowRequest(data, length, out); });
}
