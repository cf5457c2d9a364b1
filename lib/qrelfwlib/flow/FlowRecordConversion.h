// Kernel flow records into tarn::FlowRecord messages: whole (live records,
// aggregation off) or aggregated from a key's selected fields, with the
// totals of the records merged into the entry.
#pragma once

#include <cstdint>
#include <string>

#include "flow/FlowAggregationKey.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowRecord.h"

namespace QrelFirewall {

std::string tcpStateName(uint16_t state);

// False, with a warning, for a type the message cannot carry.
bool isConvertibleFlow(const FWFlowRecord_t& record);

void buildFlowRecord(const FWFlowRecord_t& record, const std::string& vnicId,
                     tarn::FlowRecord* out);
void buildAggregatedRecord(const FWFlowRecord_t& record, const std::string& vnicId,
                           const FWFlowAggregationKey_t& key, uint32_t mask, tarn::FlowRecord* out);
// An entry's counters, times and sessions, merged as its records arrive.
struct FlowTotals {
  int64_t inPkts = 0, outPkts = 0, inBytes = 0, outBytes = 0;
  int64_t startTime = 0, endTime = 0;
  int32_t sessions = 0;
};
FlowTotals flowTotals(const FWFlowRecord_t& record);
void mergeFlowRecord(const FWFlowRecord_t& record, FlowTotals* totals);
void applyTotals(const FlowTotals& totals, tarn::FlowRecord* out);

}  // namespace QrelFirewall
