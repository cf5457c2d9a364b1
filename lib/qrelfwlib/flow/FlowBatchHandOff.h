// Where a flow table hands each gathered batch while IPFIX export is on.  The
// IPFIX controller installs its ExportFlowBatch here; until one is
// installed, batches are not exported.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowRecord.h"

namespace QrelFirewall {

using FlowBatchHandOff = uint32_t (*)(const FWFlowRecord_t* records, uint32_t count,
                                      const char* vnicText);

void setFlowBatchHandOff(FlowBatchHandOff handOff);
FlowBatchHandOff flowBatchHandOff();

}  // namespace QrelFirewall
