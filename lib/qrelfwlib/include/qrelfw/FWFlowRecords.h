// Flows for the process that links the library: per-filter flow exclusion
// and collection, gathering a filter's flows into the process-wide filter
// table, snapshots handed out page by page as serialised FlowRecords or
// LiveRecords messages, and decoding a FlowRequest.  No library handle.
//
// Paging: start with *nextStart = 0 and ask again while the returned
// *nextStart is not 0.  A page's count is the number of records from its
// start to the end of the snapshot.  The bytes stay valid until the next
// page or error-message request on the handle, or its release.
//
// A null argument gives 3, but for the two that may be null: the recent
// count of FW_AddFilterFlows and the vNIC id of
// FW_CreateRealTimeFlowErrorMsg.  A snapshot handle is the caller's until
// FW_ClearFlowRecords (FW_ClearRealTimeFlowRecords for a live one) and is
// used by one thread at a time; the filter calls and the snapshots may run
// on several threads at once (the filter and flow tables take their locks).
// The filter table's lock is held while a batch goes to IPFIX: from inside
// a callback that runs under a lock (qrelfw/FWLib.h), FW_AddFilterFlows,
// FW_DeleteFilterFlows, FW_CreateFlowRecords and FW_CreateRealTimeFlowRecords
// answer 7 at once, before they change anything.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWStatus.h"
#include "qrelfw/FWVnicId.h"

struct FWFlowRecordsHandle;
struct FWLiveRecordsHandle;
typedef FWFlowRecordsHandle* FWFlowRecordsHandle_t;
typedef FWLiveRecordsHandle* FWLiveRecordsHandle_t;

enum : uint32_t {
  FW_FLOW_PULL_AGGREGATED = 1,
  FW_FLOW_START_LIVE = 2,
  FW_FLOW_STOP_LIVE = 3,
  FW_FLOW_CONTINUE_LIVE = 4,
};

// All zero unless the request sets them.  vnics: vnicCount ids from malloc,
// the caller's to free; null when there are none or the call failed.
struct FWFlowRequestParams_t {
  uint32_t action;
  uint32_t interval;
  uint32_t duration;
  uint32_t maxFlows;
  uint32_t maxPackets;
  uint32_t vnicCount;
  QrelFirewall::FWVnicId_t* vnics;
};

FWStatus_t FW_ConfigureFilterFlowExclusion(const char* filter, const FWFlowExclusion_t* record);
FWStatus_t FW_ConfigureFilterFlowCollection(const char* filter, uint32_t flags);
FWStatus_t FW_DeleteFilterFlows(const char* filter);
// Mode 2 gathers live flows, any other mode aggregated ones; recent (may be
// null) receives the number of flows seen within the last window seconds.
FWStatus_t FW_AddFilterFlows(const char* filter, const char* uuid, uint32_t index,
                             const char* kernelName, uint32_t config, uint8_t window, uint8_t mode,
                             uint32_t* recent);

// The three create calls take a flow status 1 to 8; anything else is
// refused with 3.
FWStatus_t FW_CreateFlowRecords(FWFlowRecordsHandle_t* out, uint32_t* total, uint32_t config,
                                const char* hostId, int status);
FWStatus_t FW_CreateRealTimeFlowRecords(FWLiveRecordsHandle_t* out, const char* filter,
                                        const char* vnicId, const char* hostId, int status);
// A null vnicId gives a message whose vNIC id is empty.
FWStatus_t FW_CreateRealTimeFlowErrorMsg(FWLiveRecordsHandle_t* out, const char* vnicId,
                                         const char* hostId, int status);
FWStatus_t FW_GetFlowRecordsBinary(FWFlowRecordsHandle_t handle, int maxCount, void** data,
                                   uint32_t* length, uint32_t* nextStart);
FWStatus_t FW_GetRealTimeFlowRecordsBinary(FWLiveRecordsHandle_t handle, int maxCount, void** data,
                                           uint32_t* length, uint32_t* nextStart);
FWStatus_t FW_GetRealTimeFlowErrorMsgBinary(FWLiveRecordsHandle_t handle, void** data,
                                            uint32_t* length);
FWStatus_t FW_ClearFlowRecords(FWFlowRecordsHandle_t handle);
FWStatus_t FW_ClearRealTimeFlowRecords(FWLiveRecordsHandle_t handle);

// 3 for null data or out or a zero length, 16 when the bytes do not parse,
// 4 for a request whose content is wrong, 8 when the id array cannot be had.
FWStatus_t FW_LoadFlowRequest(const void* data, uint32_t length, FWFlowRequestParams_t* out);
