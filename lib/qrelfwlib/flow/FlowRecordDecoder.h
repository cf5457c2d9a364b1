// A flow record's fields read out of its bytes; the public face forwards
// decodeFlowRecord and decodeFlowAddresses here.
#pragma once

#include "qrelfw/FWFlowRecord.h"

namespace QrelFirewall {

FWFlowAddresses ReadFlowAddresses(const FWFlowRecord_t& record,
                                  const FlowRecord::AreaLayout& layout);
FWFlowFields ReadFlowRecordFields(const FWFlowRecord_t& record);

}  // namespace QrelFirewall
