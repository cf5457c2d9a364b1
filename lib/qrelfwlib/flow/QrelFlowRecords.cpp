// Flow-record snapshots and their pages.
#include "flow/QrelFlowRecords.h"

#include <memory>

#include "flow/QrelFilterTable.h"
#include "flow/QrelFlowRecordsHandle.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

namespace {

void logCollected(size_t total) {
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Done collecting flows, total # of records in all filters: %d\n",
        LogName(FW_LOG_API), static_cast<int>(total));
}

// The message keeps its records' objects between pages for reuse; a record
// or message missing a required field is refused, never serialised.
template <typename Handle>
FWStatus_t serialise(Handle* handle, void** data, uint32_t* length) {
  // The bytes are kept in the handle, so the pointer given out lasts only until the next
  // serialisation through that handle or its release. The outputs are set only on success.
  if (!SerializeCompleteToString(handle->message, &handle->bytes)) {
    Log(LOG_ERR, "[ERROR] Failed to convert flow message\n");
    return FW_STATUS_PARSING_ERROR;
  }
  *data = handle->bytes.data();
  *length = static_cast<uint32_t>(handle->bytes.size());
  return FW_STATUS_OK;
}

// Copies one slice of the snapshot into the message and serialises it. *nextStart is the first
// index on entry and the next one on return, 0 meaning the end. With 10 records and maxCount 4,
// starts 0, 4 and 8 give 4, 4 and 2 records, counts 10, 6 and 2, and next starts 4, 8 and 0.
template <typename Handle>
FWStatus_t page(Handle* handle, int maxCount, void** data, uint32_t* length, uint32_t* nextStart) {
  if (!handle || !data || !length || !nextStart) return FW_STATUS_INVALID_ARGUMENT;
  *data = nullptr;
  *length = 0;
  auto* records = handle->message.mutable_records();
  records->Clear();
  const auto& snapshot = handle->snapshot;
  const uint64_t total = snapshot.size();
  const uint64_t start = *nextStart;
  uint64_t copied = 0;
  uint64_t count = total;
  uint32_t next = 0;
  // Zero asks for the whole snapshot in one message, whatever start holds.
  if (maxCount == 0) {
    for (const tarn::FlowRecord& record : snapshot) *records->Add() = record;
    copied = total;
  } else {
    // A negative maxCount is ruled out before the cast, which would turn it into a huge limit;
    // such a call copies no records.
    if (start < total && maxCount >= 1) {
      for (uint64_t i = start; i < total && copied < static_cast<uint64_t>(maxCount); ++i, ++copied)
        *records->Add() = snapshot[i];
    }
    if (start != 0) {
      // A start equal to the total is accepted and gives an empty page with count 0. Beyond it,
      // the unsigned subtraction below would wrap, so the call is refused.
      if (start > total) {
        Log(LOG_ERR, "[ERROR] Invalid count.. abort message\n");
        return FW_STATUS_INVALID_ARGUMENT;
      }
      count = total - start;
    }
    // A full page can also be the last. With 8 records, start 4 and maxCount 4, the sum 4 + 4 is
    // not below 8, so next stays 0. A caller must stop at 0, because passing it back begins again
    // at the first record.
    if (copied == static_cast<uint64_t>(maxCount) && start + copied < total)
      next = static_cast<uint32_t>(start + copied);
  }
  // From the second page on, this is the number of records left from start, this page's included,
  // not the number in the page.
  handle->message.set_count(static_cast<int32_t>(count));
  const FWStatus_t status = serialise(handle, data, length);
  // *nextStart is still unchanged here, so a caller can ask for the same page again.
  if (status != FW_STATUS_OK) return status;
  *nextStart = next;
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG,
        "[DEBUG(%s)] # records in this message: %d len: %d next_start:%d message_count %d\n",
        LogName(FW_LOG_API), static_cast<int>(copied), static_cast<int>(*length),
        static_cast<int>(next), static_cast<int>(count));
  return FW_STATUS_OK;
}

// The snapshot, the message and the serialised bytes go with the handle, so data pointers obtained
// through it end here too.
template <typename Handle>
FWStatus_t release(Handle* handle) {
  if (!handle) return FW_STATUS_INVALID_ARGUMENT;
  delete handle;
  return FW_STATUS_OK;
}

}  // namespace

FWStatus_t QrelFirewall::CreateFlowRecords(FWFlowRecordsHandle_t* out, uint32_t* total,
                                           uint32_t config, const char* hostId, int status) {
  if (!out || !total || !hostId || !tarn::FlowStatus_IsValid(status))
    return FW_STATUS_INVALID_ARGUMENT;
  *out = nullptr;
  *total = 0;
  auto handle = std::make_unique<FWFlowRecordsHandle>();
  // This read also drops the records from the filter tables, so from here on the handle's snapshot
  // is what holds them.
  CQrelFilterTable::getInstance()->getFlowRecords(&handle->snapshot, config, nullptr, false);
  *total = static_cast<uint32_t>(handle->snapshot.size());
  logCollected(handle->snapshot.size());
  handle->message.set_status(static_cast<tarn::FlowStatus>(status));
  handle->message.set_hostid(hostId);
  *out = handle.release();
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::CreateRealTimeFlowRecords(FWLiveRecordsHandle_t* out, const char* filter,
                                                   const char* vnicId, const char* hostId,
                                                   int status) {
  if (!out || !filter || !vnicId || !hostId || !tarn::FlowStatus_IsValid(status))
    return FW_STATUS_INVALID_ARGUMENT;
  *out = nullptr;
  // The unique_ptr owns the handle until the end, so an exception while collecting frees it and
  // leaves *out null.
  auto handle = std::make_unique<FWLiveRecordsHandle>();
  // An unknown filter is only logged by the table, so the caller still gets FW_STATUS_OK and a
  // handle with an empty snapshot.
  CQrelFilterTable::getInstance()->getFlowRecords(&handle->snapshot, 0, filter, true);
  logCollected(handle->snapshot.size());
  handle->message.set_vnicid(vnicId);
  handle->message.set_hostid(hostId);
  handle->message.set_status(static_cast<tarn::FlowStatus>(status));
  *out = handle.release();
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::CreateRealTimeFlowErrorMsg(FWLiveRecordsHandle_t* out, const char* vnicId,
                                                    const char* hostId, int status) {
  if (!out || !hostId || !tarn::FlowStatus_IsValid(status)) return FW_STATUS_INVALID_ARGUMENT;
  *out = nullptr;
  auto handle = std::make_unique<FWLiveRecordsHandle>();
  handle->message.set_vnicid(vnicId ? vnicId : "");
  handle->message.set_hostid(hostId);
  // The count is set here because GetRealTimeFlowErrorMsgBinary serialises directly, without the
  // paging step that otherwise fills it in.
  handle->message.set_count(0);
  handle->message.set_status(static_cast<tarn::FlowStatus>(status));
  *out = handle.release();
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::GetFlowRecordsBinary(FWFlowRecordsHandle_t handle, int maxCount,
                                              void** data, uint32_t* length, uint32_t* nextStart) {
  return page(handle, maxCount, data, length, nextStart);
}

FWStatus_t QrelFirewall::GetRealTimeFlowRecordsBinary(FWLiveRecordsHandle_t handle, int maxCount,
                                                      void** data, uint32_t* length,
                                                      uint32_t* nextStart) {
  return page(handle, maxCount, data, length, nextStart);
}

// Meant for a message that is already complete. Unlike the paging calls, it doesn't clear *data
// and *length first, so on failure they keep their old values.
FWStatus_t QrelFirewall::GetRealTimeFlowErrorMsgBinary(FWLiveRecordsHandle_t handle, void** data,
                                                       uint32_t* length) {
  if (!handle || !data || !length) return FW_STATUS_INVALID_ARGUMENT;
  return serialise(handle, data, length);
}

FWStatus_t QrelFirewall::ClearFlowRecords(FWFlowRecordsHandle_t handle) {
  return release(handle);
}

// The handle must not be used again after this, nor released twice; only null is recognised and
// refused.
FWStatus_t QrelFirewall::ClearRealTimeFlowRecords(FWLiveRecordsHandle_t handle) {
  return release(handle);
}
