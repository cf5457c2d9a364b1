/*
 * Gathers the flow records of one vnic through the ioctl channel and keeps them until they are
 * read out as protobuf records. addFlows feeds the aggregated entries, working out a key for each
 * record and merging or replacing under it, and can pass the raw batch on for IPFIX export.
 * addRealTimeFlows feeds a separate map with one record per stored flow id. Aggregated entries are
 * read out by converting first and dropping afterwards, while live ones are converted and cleared
 * under one lock. The private helpers take no lock themselves and expect the caller to hold it.
 */
#include "flow/QrelFlowTable.h"

#include <sys/time.h>

#include "byteorder/ByteOrder.h"
#include "flow/FlowAggregationKey.h"
#include "flow/FlowBatchHandOff.h"
#include "flow/FlowRecordConversion.h"
#include "flow/QrelFlowIoctl.h"
#include "locks/ScopedLock.h"
#include "qrelfw/FWFeatureFlags.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFeatureFlags.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace Mask = AggregationMask;

// Static, so a gather on one table also holds up gathers and read-outs on all the others, for as
// long as the ioctl takes.
Locks::Mutex CQrelFlowTable::mFlowTableLock;

namespace {

constexpr uint8_t kModeAll = 1;

const char* enabledText(bool on) {
  return on ? "enabled" : "disabled";
}

}  // namespace

// The text is kept as given for the ioctl calls, while mVnicId is rebuilt from the parsed bytes
// and the index for the output records. Text that neither parser accepts throws, so no table
// exists without a parsed id.
CQrelFlowTable::CQrelFlowTable(const char* vnicText, uint32_t vnicIndex)
    : mVnicText(vnicText ? vnicText : ""), mVnicIndex(vnicIndex) {
  uint8_t uuid[16];
  if (!string2canonicaluuid(uuid, mVnicText.c_str()) && !string2uuid(uuid, mVnicText.c_str()))
    throw CInvalidAddressException(mVnicText.c_str());
  char text[64];
  vnicid2string(uuid, static_cast<int>(vnicIndex), text, sizeof text);
  mVnicId = text;
}

// Both go together: the index stores positions in mAggregated, which would point at nothing if
// only the entries were released.
void CQrelFlowTable::clearAggregated() {
  // A burst's memory goes with it.
  mAggregated.release();
  mAggregatedIndex.release();
}

void CQrelFlowTable::takeMask(uint32_t aggregationMask) {
  // The XOR leaves the bits that differ. A change outside the key bits keeps the entries, because
  // their keys would still come out the same.
  if (((aggregationMask ^ mAggregationMask) & Mask::kKeyBits) != 0 && !mAggregated.empty()) {
    Log(LOG_WARNING,
        "[WARN] Flow aggregation config has changed from 0x%x to 0x%x, existing aggregated "
        "entries will be cleaned up\n",
        mAggregationMask, aggregationMask);
    clearAggregated();
  }
  mAggregationMask = aggregationMask;
}

void CQrelFlowTable::addFlowRecord(uint64_t keyValue, const FWFlowRecord_t& record) {
  // A slot filed in the index must have its entry even when memory runs out.
  mAggregated.makeRoomForOne();
  // The next free position is offered as the slot. With 5 entries, a new key is filed under slot 5
  // and the push_back below fills exactly that slot; a known key gets back its old slot and leaves
  // the size alone.
  const auto [slot, added] = mAggregatedIndex.findOrAdd(keyValue, mAggregated.size());
  if (added)
    mAggregated.push_back(AggregatedEntry{record, flowTotals(record)});
  else if (!(mAggregationMask & Mask::kOn))  // the latest copy of a flow replaces the entry
    mAggregated[slot] = AggregatedEntry{record, flowTotals(record)};
  else
    mergeFlowRecord(record, &mAggregated[slot].totals);
}

void CQrelFlowTable::aggregate(const FWFlowRecord_t* records, uint32_t count,
                               uint32_t aggregationMask, uint8_t interval, uint8_t mode,
                               uint32_t* recentCount) {
  takeMask(aggregationMask);
  timeval now{};
  gettimeofday(&now, nullptr);
  // With the time at 1000 and an interval of 30 the threshold is 970: a flow that started at 970
  // counts as recent, one at 969 does not.
  const uint32_t threshold = static_cast<uint32_t>(now.tv_sec) - interval;
  // Index room for the batch at once rather than doubling through it.
  if (mode == kModeAll) mAggregatedIndex.reserve(mAggregatedIndex.size() + count);
  // Keys are worked out a few records ahead and their index cells fetched
  // meanwhile: once the index outgrows the cache, each lookup would
  // otherwise wait on memory.
  constexpr uint32_t kAhead = 8;
  uint64_t aheadKeys[kAhead];
  const auto fetchKey = [&](uint32_t at) {
    const uint64_t value = getAggregationKey(records[at], mAggregationMask).value;
    mAggregatedIndex.prefetch(value);
    aheadKeys[at % kAhead] = value;
  };
  for (uint32_t i = 0; i < count && i < kAhead; ++i) fetchKey(i);
  for (uint32_t i = 0; i < count; ++i) {
    const FWFlowRecord_t& record = records[i];
    // Read before the next fetch, which reuses the same cell: at i = 3 the key of record 3 is
    // taken from cell 3, then the key of record 11 is written there, as 11 % 8 is 3.
    const uint64_t keyValue = aheadKeys[i % kAhead];
    if (i + kAhead < count) fetchKey(i + kAhead);
    // Every recent record counts, whether or not the table can keep it.
    if (ByteOrder::LE::get32(record.raw, FlowRecord::kStartTime) >= threshold) ++*recentCount;
    if (!isConvertibleFlow(record)) continue;
    if (mode != kModeAll && record.raw[FlowRecord::kRecordType] == FlowRecord::kActive) continue;
    addFlowRecord(keyValue, record);
    // Checked after the add, so the 2001st entry empties the table and is lost with the rest. The
    // loop then goes on filling from empty; the keys worked out ahead stay valid because they are
    // not slots.
    if (mode != kModeAll && mAggregated.size() > kMaxAggregated) {
      Log(LOG_WARNING, "[WARN] Max limit reached, so, clearing up flow table\n");
      clearAggregated();
    }
  }
}

FWStatus_t CQrelFlowTable::addFlows(const char* kernelFilterName, uint32_t aggregationMask,
                                    uint8_t interval, uint8_t mode, uint32_t* recentCount) {
  Locks::ScopedLock lock(mFlowTableLock);
  *recentCount = 0;
  // Trims the buffer on every return path. Swapping with an empty vector gives the memory back,
  // which clear() would not do. It is declared after the lock and before the channel, so it runs
  // once the channel is gone but while the lock is still held.
  struct KeepBounded {
    std::vector<uint8_t>& buffer;
    ~KeepBounded() {
      if (buffer.capacity() > kKeptReceiveBytes) std::vector<uint8_t>().swap(buffer);
    }
  } keepBounded{mReceive};
  CQrelFlowIoctl channel;
  FWFlowRecord_t* records = nullptr;
  uint32_t count = 0;
  if (channel.getFlows(mVnicText.c_str(), mVnicIndex, kernelFilterName, &records, &count,
                       &mReceive) != FW_STATUS_OK) {
    Log(LOG_ERR, "[ERROR] Unable to gather flow data for filter\n");
    return FW_STATUS_IOCTL_FAILED;
  }
  if (count == 0) {
    if (LogLevel(FW_LOG_FLOW) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] No flow records for filter\n", LogName(FW_LOG_FLOW));
    // An empty batch returns before either feature flag is read, so existing entries stay even if
    // monitoring has been switched off.
    return FW_STATUS_OK;
  }

  uint32_t monitoring = 0;
  const bool monitoringRead =
      GetFeatureFlag(FW_FEATURE_FLOW_MONITORING, &monitoring) == FW_STATUS_OK;
  if (monitoringRead && monitoring == 1) {
    aggregate(records, count, aggregationMask, interval, mode, recentCount);
  } else {
    if (LogLevel(FW_LOG_FLOW) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Flow monitor feature is %s\n\n", LogName(FW_LOG_FLOW),
          enabledText(monitoring == 1));
    // Entries are dropped only when the flag was really read as 0. After a failed read the
    // variable may still hold its initial 0, which must not be taken for "disabled".
    if (monitoringRead && monitoring == 0) clearAggregated();
  }

  uint32_t exporting = 0;
  // This status is also the method's result, so a failure to read the export flag is returned even
  // though the batch has already been aggregated above.
  const FWStatus_t status = GetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, &exporting);
  const FlowBatchHandOff handOff = flowBatchHandOff();
  if (status == FW_STATUS_OK && exporting == 1) {
    // The hand-off gets the whole batch, including records that aggregate() skipped.
    if (handOff) handOff(records, count, mVnicText.c_str());
  } else if (LogLevel(FW_LOG_FLOW) > 0) {
    Log(LOG_DEBUG, "[DEBUG(%s)] IPFix feature is %s\n\n", LogName(FW_LOG_FLOW),
        enabledText(exporting == 1));
  }
  return status;
}

FWStatus_t CQrelFlowTable::addRealTimeFlows(const char* kernelFilterName) {
  Locks::ScopedLock lock(mFlowTableLock);
  CQrelFlowIoctl channel;
  FWFlowRecord_t* records = nullptr;
  uint32_t count = 0;
  const FWStatus_t status =
      channel.getFlows(mVnicText.c_str(), mVnicIndex, kernelFilterName, &records, &count);
  if (status != FW_STATUS_OK) {
    Log(LOG_ERR, "[ERROR] Unable to gather flow data for filter\n");
    return status;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // A later record with the same id overwrites the earlier one, so the map grows with the number
    // of distinct flows until it is read out.
    if (isConvertibleFlow(records[i])) mLive[storedFlowId(records[i])] = records[i];
  }
  return FW_STATUS_OK;
}

void CQrelFlowTable::getFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask) {
  // If this throws, the drop below is never reached.
  convertFlowRecords(out, aggregationMask);
  dropFlowRecords();
}

void CQrelFlowTable::dropFlowRecords() {
  Locks::ScopedLock lock(mFlowTableLock);
  clearAggregated();
}

void CQrelFlowTable::convertFlowRecords(std::vector<tarn::FlowRecord>* out,
                                        uint32_t aggregationMask) {
  Locks::ScopedLock lock(mFlowTableLock);
  const size_t before = out->size();
  // Must be worked out before takeMask overwrites the old mask. When the key bits changed,
  // takeMask has emptied the table and there is nothing to append.
  const bool changed = ((aggregationMask ^ mAggregationMask) & Mask::kKeyBits) != 0;
  takeMask(aggregationMask);
  if (!changed) {
    const bool aggregated = (mAggregationMask & Mask::kOn) != 0;
    const auto entries = mAggregatedIndex.sortedByValue();
    out->reserve(out->size() + entries.size());
    for (const auto& [value, slot] : entries) {
      const AggregatedEntry& entry = mAggregated[slot];
      out->emplace_back();
      if (aggregated)
        buildAggregatedRecord(entry.first, mVnicId,
                              getAggregationKey(entry.first, mAggregationMask), mAggregationMask,
                              &out->back());
      else
        buildFlowRecord(entry.first, mVnicId, &out->back());
      applyTotals(entry.totals, &out->back());
    }
  }
  // Checked before anything leaves the table: a record the message cannot
  // carry would otherwise fail every page after the entries were gone.
  for (size_t i = before; i < out->size(); ++i) {
    if ((*out)[i].IsInitialized()) continue;
    // Removes only what this call appended: if out came in with 10 records and 4 were added, it
    // goes back to 10, keeping those of other tables.
    out->resize(before);
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "Failed to convert flow message");
  }
}

void CQrelFlowTable::getRealTimeFlowRecords(std::vector<tarn::FlowRecord>* out) {
  Locks::ScopedLock lock(mFlowTableLock);
  for (const auto& entry : mLive) {
    out->emplace_back();
    buildFlowRecord(entry.second, mVnicId, &out->back());
  }
  // Cleared only after the whole loop, so an exception during conversion leaves the live flows in
  // place.
  mLive.clear();
}

}  // namespace QrelFirewall
