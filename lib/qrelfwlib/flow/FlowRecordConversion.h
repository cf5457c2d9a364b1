// Kernel flow records into tarn::FlowRecord messages: whole (live records,
// aggregation off), aggregated from a key's selected fields, and merged.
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
void mergeFlowRecord(const FWFlowRecord_t& record, tarn::FlowRecord* entry);

}  // namespace QrelFirewall
