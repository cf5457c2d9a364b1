// Flow-record snapshots and their pages.
#include "api/QrelFWFlowEntryPoint.h"
#include "flow/QrelFlowRecords.h"
#include "qrelfw/FWFlowRecords.h"

using namespace QrelFirewall;

// Uses the filter-table route, so a call from a callback under one of the library's locks is
// refused before a snapshot is made. The handle goes with FW_GetFlowRecordsBinary and
// FW_ClearFlowRecords. The status argument is input for the snapshot and is separate from the
// status returned.
FWStatus_t FW_CreateFlowRecords(FWFlowRecordsHandle_t* out, uint32_t* total, uint32_t config,
                                const char* hostId, int status) {
  return RunFilterTableEntryPoint("FW_CreateFlowRecords", [&] {
    return CreateFlowRecords(out, total, config, hostId, status);
  });
}

// Yields a live handle, a separate type from the snapshot handle above, to be paged with
// FW_GetRealTimeFlowRecordsBinary and ended with FW_ClearRealTimeFlowRecords.
FWStatus_t FW_CreateRealTimeFlowRecords(FWLiveRecordsHandle_t* out, const char* filter,
                                        const char* vnicId, const char* hostId, int status) {
  return RunFilterTableEntryPoint("FW_CreateRealTimeFlowRecords", [&] {
    return CreateRealTimeFlowRecords(out, filter, vnicId, hostId, status);
  });
}

// Shares the live handle type, but its content is fetched with FW_GetRealTimeFlowErrorMsgBinary.
// It goes through RunFlowEntryPoint, so the callback refusal of the two creators above does not
// apply.
FWStatus_t FW_CreateRealTimeFlowErrorMsg(FWLiveRecordsHandle_t* out, const char* vnicId,
                                         const char* hostId, int status) {
  return RunFlowEntryPoint("FW_CreateRealTimeFlowErrorMsg",
                           [&] { return CreateRealTimeFlowErrorMsg(out, vnicId, hostId, status); });
}

// There is no separate start argument: the handle and maxCount are what the caller supplies to
// choose a page, and nextStart is passed by pointer.
FWStatus_t FW_GetFlowRecordsBinary(FWFlowRecordsHandle_t handle, int maxCount, void** data,
                                   uint32_t* length, uint32_t* nextStart) {
  return RunFlowEntryPoint("FW_GetFlowRecordsBinary", [&] {
    return GetFlowRecordsBinary(handle, maxCount, data, length, nextStart);
  });
}

FWStatus_t FW_GetRealTimeFlowRecordsBinary(FWLiveRecordsHandle_t handle, int maxCount, void** data,
                                           uint32_t* length, uint32_t* nextStart) {
  return RunFlowEntryPoint("FW_GetRealTimeFlowRecordsBinary", [&] {
    return GetRealTimeFlowRecordsBinary(handle, maxCount, data, length, nextStart);
  });
}

FWStatus_t FW_GetRealTimeFlowErrorMsgBinary(FWLiveRecordsHandle_t handle, void** data,
                                            uint32_t* length) {
  return RunFlowEntryPoint("FW_GetRealTimeFlowErrorMsgBinary",
                           [&] { return GetRealTimeFlowErrorMsgBinary(handle, data, length); });
}

// Accepts snapshot handles; live ones go to FW_ClearRealTimeFlowRecords.
FWStatus_t FW_ClearFlowRecords(FWFlowRecordsHandle_t handle) {
  return RunFlowEntryPoint("FW_ClearFlowRecords", [&] { return ClearFlowRecords(handle); });
}

FWStatus_t FW_ClearRealTimeFlowRecords(FWLiveRecordsHandle_t handle) {
  return RunFlowEntryPoint("FW_ClearRealTimeFlowRecords",
                           [&] { return ClearRealTimeFlowRecords(handle); });
}
