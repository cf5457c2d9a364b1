/*
 * Files one flow table under each filter name and sends gathering, reading and deletion to it
 * while holding a single table lock. Gathering creates a filter's table on first use. An
 * aggregated read converts the records of every table and then has them dropped, whereas a live
 * read concerns one named filter. The exclusion and collection settings never touch the map: each
 * opens its own device channel and runs without the table lock.
 */
#include "flow/QrelFilterTable.h"

#include <memory>

#include "byteorder/ByteOrder.h"
#include "flow/QrelFlowIoctl.h"
#include "flow/QrelFlowTable.h"
#include "locks/ScopedLock.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFilterTable* CQrelFilterTable::mpInstance = nullptr;
Locks::Mutex CQrelFilterTable::mInstanceLock;
// Guards mTables. It is held for the whole of a gather, device requests included, so readers and
// gathers for other filters wait until it ends.
Locks::Mutex CQrelFilterTable::mFilterTableLock;

namespace {

constexpr uint8_t kModeLive = 2;

// filterName serves only the log; the table is asked by kernelFilterName. Live mode uses neither
// the mask, the interval nor recentCount, so *recentCount stays as the caller set it.
FWStatus_t gather(CQrelFlowTable& table, const char* filterName, const char* kernelFilterName,
                  uint32_t aggregationMask, uint8_t interval, uint8_t mode, uint32_t* recentCount) {
  if (mode == kModeLive) {
    const FWStatus_t status = table.addRealTimeFlows(kernelFilterName);
    if (status != FW_STATUS_OK)
      Log(LOG_ERR, "[ERROR] Unable to add real time flows for filter %s\n", filterName);
    return status;
  }
  const FWStatus_t status =
      table.addFlows(kernelFilterName, aggregationMask, interval, mode, recentCount);
  if (status != FW_STATUS_OK)
    Log(LOG_ERR, "[ERROR] Unable to add flows for filter %s\n", filterName);
  return status;
}

}  // namespace

// The lock is taken on every call, so two threads making the first call at once still share one
// instance.
CQrelFilterTable* CQrelFilterTable::getInstance() {
  Locks::ScopedLock lock(mInstanceLock);
  if (!mpInstance) mpInstance = new CQrelFilterTable();
  return mpInstance;
}

// The map holds plain owning pointers, so the tables must be deleted before the entries are
// cleared. Resetting mpInstance makes a later getInstance build a new object instead of returning
// this one.
CQrelFilterTable::~CQrelFilterTable() {
  for (auto& entry : mTables) delete entry.second;
  mTables.clear();
  if (mpInstance == this) mpInstance = nullptr;
}

FWStatus_t CQrelFilterTable::addFilterFlows(const char* filterName, const char* vnicText,
                                            uint32_t vnicIndex, const char* kernelFilterName,
                                            uint32_t aggregationMask, uint8_t interval,
                                            uint8_t mode, uint32_t* recentCount) {
  Locks::ScopedLock lock(mFilterTableLock);
  const auto found = mTables.find(filterName);
  if (found != mTables.end())
    return gather(*found->second, filterName, kernelFilterName, aggregationMask, interval, mode,
                  recentCount);
  // A new table is filed only after its first gather succeeds; on failure it is destroyed here and
  // the name stays unknown. A table already filed stays in the map even if a later gather fails.
  auto table = std::make_unique<CQrelFlowTable>(vnicText, vnicIndex);
  const FWStatus_t status =
      gather(*table, filterName, kernelFilterName, aggregationMask, interval, mode, recentCount);
  if (status != FW_STATUS_OK) return status;
  mTables[filterName] = table.release();
  return FW_STATUS_OK;
}

FWStatus_t CQrelFilterTable::deleteFilterFlows(const char* filterName) {
  Locks::ScopedLock lock(mFilterTableLock);
  const auto found = mTables.find(filterName);
  if (found == mTables.end()) return FW_STATUS_OK;
  if (LogLevel(FW_LOG_FILTER) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Deleting all flows for filter %s\n", LogName(FW_LOG_FILTER),
        filterName);
  // Erasing the entry would not free the table, so it is deleted first, while the iterator is
  // still valid.
  delete found->second;
  mTables.erase(found);
  return FW_STATUS_OK;
}

void CQrelFilterTable::getFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask,
                                      const char* filterName, bool realTime) {
  Locks::ScopedLock lock(mFilterTableLock);
  if (!realTime) {
    // Every table converts before any is emptied: a failure loses nothing.
    for (auto& entry : mTables) entry.second->convertFlowRecords(out, aggregationMask);
    for (auto& entry : mTables) entry.second->dropFlowRecords();
    return;
  }
  // A live read with no name or an unknown one leaves *out untouched, and the caller gets no
  // status, only the logged warning.
  if (!filterName) {
    Log(LOG_WARNING, "[WARN] Filter name not specified for real time flow\n");
    return;
  }
  const auto found = mTables.find(filterName);
  if (found == mTables.end()) {
    Log(LOG_WARNING, "[WARN] Filter %s not found in filter table\n", filterName);
    return;
  }
  found->second->getRealTimeFlowRecords(out);
}

FWStatus_t CQrelFilterTable::configureFlowExclusion(const char* filterName,
                                                    const uint32_t* exclusionRecord) {
  // Opening the channel throws if the device can't be opened, so that failure leaves as an
  // exception and not as a status.
  CQrelFlowIoctl channel;
  const FWStatus_t status = channel.setFlowExclusion(filterName, exclusionRecord);
  if (status != FW_STATUS_OK)
    Log(LOG_ERR, "[ERROR] Unable to configure flow exclusion flags 0x%x for filter %s\n",
        exclusionRecord ? ByteOrder::LE::get32(exclusionRecord, 0) : 0,
        filterName ? filterName : "None");
  return status;
}

FWStatus_t CQrelFilterTable::configureFlowCollection(const char* filterName, uint32_t flags) {
  CQrelFlowIoctl channel;
  const FWStatus_t status = channel.setFlowCollection(filterName, flags);
  if (status != FW_STATUS_OK)
    Log(LOG_ERR, "[ERROR] Unable to configure flow collection flags 0x%0x for filter %s\n", flags,
        filterName ? filterName : "");
  return status;
}

}  // namespace QrelFirewall
