// One filter's flows: the aggregated entries under their keys and the latest
// copy of each live flow.  One lock guards the maps of every table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "flow/FlowAggregationKey.h"
#include "flow/FlowRecordConversion.h"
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
  void getFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask);
  void getRealTimeFlowRecords(std::vector<tarn::FlowRecord>* out);

  const std::string& vnicId() const { return mVnicId; }
  uint32_t aggregationMask() const { return mAggregationMask; }

  static constexpr size_t kMaxAggregated = 2000;

 private:
  void aggregate(const FWFlowRecord_t* records, uint32_t count, uint32_t aggregationMask,
                 uint8_t interval, uint8_t mode, uint32_t* recentCount);
  void addFlowRecord(const FWFlowAggregationKey_t& key, const FWFlowRecord_t& record,
                     uint32_t mask);
  // Empties the aggregated entries when the key bits of the mask changed.
  void takeMask(uint32_t aggregationMask);
  void clearAggregated();

  // An entry keeps the record that opened it and the merged totals; the
  // message is built when it is read out, in key order.  Entries lie side by
  // side and a small hashed index finds them, so a record costs about the
  // same however large the table grows.
  struct AggregatedEntry {
    FWFlowRecord_t first;
    FWFlowAggregationKey_t key;
    uint32_t mask;
    FlowTotals totals;
  };
  std::vector<AggregatedEntry> mAggregated;
  std::unordered_map<uint64_t, uint32_t> mAggregatedIndex;  // key value to entry
  std::map<uint64_t, FWFlowRecord_t> mLive;
  std::string mVnicId;
  std::string mVnicText;
  uint32_t mVnicIndex;
  uint32_t mAggregationMask = 0;

  static Locks::Mutex mFlowTableLock;
};

}  // namespace QrelFirewall
