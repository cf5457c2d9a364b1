// One filter's flows: the aggregated entries under their keys and the latest
// copy of each live flow.  One lock guards the maps of every table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "flow/FlowAggregationKey.h"
#include "flow/FlowEntryChunks.h"
#include "flow/FlowRecordConversion.h"
#include "flow/FlowSlotIndex.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/Mutex.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

class CQrelFlowTable {
 public:
  // The text is a UUID in canonical or spaced form.
  CQrelFlowTable(const char* vnicText, uint32_t vnicIndex);
  CQrelFlowTable(const CQrelFlowTable&) = delete;
  CQrelFlowTable& operator=(const CQrelFlowTable&) = delete;

  // Mode 1 keeps active flows and no entry limit; mode 2 is for live flows.
  FWStatus_t addFlows(const char* kernelFilterName, uint32_t aggregationMask, uint8_t interval,
                      uint8_t mode, uint32_t* recentCount);
  FWStatus_t addRealTimeFlows(const char* kernelFilterName);
  // Appends the aggregated entries in key order and empties the table.  An
  // entry that converts without a required field fails the read-out
  // (status 16), appends nothing and leaves every entry in the table.
  void getFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask);
  // The same in two steps, so that several tables are emptied only once all
  // of them converted.
  void convertFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask);
  void dropFlowRecords();
  void getRealTimeFlowRecords(std::vector<tarn::FlowRecord>* out);

  const std::string& vnicId() const { return mVnicId; }
  uint32_t aggregationMask() const { return mAggregationMask; }

  static constexpr size_t kMaxAggregated = 2000;

 private:
  void aggregate(const FWFlowRecord_t* records, uint32_t count, uint32_t aggregationMask,
                 uint8_t interval, uint8_t mode, uint32_t* recentCount);
  void addFlowRecord(uint64_t keyValue, const FWFlowRecord_t& record);
  // Empties the aggregated entries when the key bits of the mask changed.
  void takeMask(uint32_t aggregationMask);
  void clearAggregated();

  // An entry keeps the record that opened it and the merged totals, nothing
  // more: the key's image follows from that record and the mask (entries
  // never outlive a change of the key bits), so it is rebuilt when the entry
  // is read out, in key order.  Small entries in chunks and a compact index
  // keep a record's cost about the same however large the table grows.
  struct AggregatedEntry {
    FWFlowRecord_t first;
    FlowTotals totals;
  };
  FlowEntryChunks<AggregatedEntry> mAggregated;
  FlowSlotIndex mAggregatedIndex;  // key value to entry
  std::map<uint64_t, FWFlowRecord_t> mLive;
  // The last gather's records, so that the next gather reuses the pages; a
  // buffer larger than kKeptReceiveBytes is given back after its gather.
  std::vector<uint8_t> mReceive;
  static constexpr size_t kKeptReceiveBytes = 1u << 20;
  std::string mVnicId;
  std::string mVnicText;
  uint32_t mVnicIndex;
  uint32_t mAggregationMask = 0;

  static Locks::Mutex mFlowTableLock;
};

}  // namespace QrelFirewall
