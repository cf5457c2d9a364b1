// Flow-record snapshots and their pages, behind the flow-record entry
// points.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowRecords.h"

namespace QrelFirewall {

// The status passed in and the status returned are separate values: the first is an input, the
// second tells how the call itself went.
FWStatus_t CreateFlowRecords(FWFlowRecordsHandle_t* out, uint32_t* total, uint32_t config,
                             const char* hostId, int status);
FWStatus_t CreateRealTimeFlowRecords(FWLiveRecordsHandle_t* out, const char* filter,
                                     const char* vnicId, const char* hostId, int status);
FWStatus_t CreateRealTimeFlowErrorMsg(FWLiveRecordsHandle_t* out, const char* vnicId,
                                      const char* hostId, int status);
// The handle holds one page's bytes at a time, so finish with a page before asking the same handle
// for the next.
FWStatus_t GetFlowRecordsBinary(FWFlowRecordsHandle_t handle, int maxCount, void** data,
                                uint32_t* length, uint32_t* nextStart);
FWStatus_t GetRealTimeFlowRecordsBinary(FWLiveRecordsHandle_t handle, int maxCount, void** data,
                                        uint32_t* length, uint32_t* nextStart);
FWStatus_t GetRealTimeFlowErrorMsgBinary(FWLiveRecordsHandle_t handle, void** data,
                                         uint32_t* length);
// The handle is passed by value, so the caller's own variable keeps its old value after this call
// and must not be used again.
FWStatus_t ClearFlowRecords(FWFlowRecordsHandle_t handle);
FWStatus_t ClearRealTimeFlowRecords(FWLiveRecordsHandle_t handle);

}  // namespace QrelFirewall
