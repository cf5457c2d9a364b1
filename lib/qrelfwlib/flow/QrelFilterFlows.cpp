// Per-filter flow calls: exclusion and collection in the kernel, and the
// filter's flows in the process-wide filter table.
#include "flow/QrelFilterFlows.h"

#include "byteorder/ByteOrder.h"
#include "flow/QrelFilterTable.h"
#include "support/QrelFWLog.h"

using namespace QrelFirewall;

// Both pointers are checked here before the record's bytes are passed on as 32-bit words. Failures
// are logged with the caller's filter name, and the table's status is returned unchanged.
FWStatus_t QrelFirewall::ConfigureFilterFlowExclusion(const char* filter,
                                                      const FWFlowExclusion_t* record) {
  if (!filter || !record) return FW_STATUS_INVALID_ARGUMENT;
  const FWStatus_t status = CQrelFilterTable::getInstance()->configureFlowExclusion(
      filter, reinterpret_cast<const uint32_t*>(record->raw));
  if (status != FW_STATUS_OK)
    Log(LOG_ERR, "[ERROR] Error configuring flows config %x for filter %s\n",
        ByteOrder::LE::get32(record->raw, FWFlowExclusion_t::kPresentOffset), filter);
  return status;
}

// The flags are passed through without being judged, so the outcome depends on the device's
// answer.
FWStatus_t QrelFirewall::ConfigureFilterFlowCollection(const char* filter, uint32_t flags) {
  if (!filter) return FW_STATUS_INVALID_ARGUMENT;
  const FWStatus_t status = CQrelFilterTable::getInstance()->configureFlowCollection(filter, flags);
  if (status != FW_STATUS_OK)
    Log(LOG_ERR, "[ERROR] Error configuring flow collection flags 0x%x for filter %s\n", flags,
        filter);
  return status;
}

// The table reports success for a name it doesn't hold, so deleting the same filter twice returns
// FW_STATUS_OK both times.
FWStatus_t QrelFirewall::DeleteFilterFlows(const char* filter) {
  if (!filter) return FW_STATUS_INVALID_ARGUMENT;
  const FWStatus_t status = CQrelFilterTable::getInstance()->deleteFilterFlows(filter);
  if (status != FW_STATUS_OK) Log(LOG_ERR, "[ERROR] Error deleting flows for filter %s\n", filter);
  return status;
}

// The flows are filed under filter, while kernelName goes into the request to gather them, so the
// two names may differ. uuid and index take effect only when no table exists for filter yet.
FWStatus_t QrelFirewall::AddFilterFlows(const char* filter, const char* uuid, uint32_t index,
                                        const char* kernelName, uint32_t config, uint8_t window,
                                        uint8_t mode, uint32_t* recent) {
  if (!filter || !uuid || !kernelName) return FW_STATUS_INVALID_ARGUMENT;
  // The table always counts the recent flows; a caller may not want them.
  uint32_t unwanted = 0;
  // In live mode the count is not passed on, so *recent keeps the value the caller gave it.
  const FWStatus_t status = CQrelFilterTable::getInstance()->addFilterFlows(
      filter, uuid, index, kernelName, config, window, mode, recent ? recent : &unwanted);
  if (status != FW_STATUS_OK) Log(LOG_ERR, "[ERROR] Error adding flows for filter %s\n", filter);
  return status;
}
