// The flow-filter configuration message <-> the kernel's flags word and
// record array.
#pragma once

#include "qrelfw/FWCodecs.h"

namespace tarn {
class FlowConfiguration;
}

namespace QrelFirewall {

// Clears *out, sets the flow-monitoring switch from disableFlows (also when
// a later filter fails), then fills flags and a calloc'ed record array.
// 0, 16 for a filter that does not convert (after its warning), 17 when the
// array size overflows, 8 when it cannot be allocated; nothing is left
// allocated on failure.
FWStatus_t flowConfigFromMessage(const tarn::FlowConfiguration& message, FWFlowConfig_t* out);

// Throws CUnsupportedException for a record the file cannot hold.
void flowConfigToMessage(const FWFlowConfig_t& config, tarn::FlowConfiguration* message);

}  // namespace QrelFirewall
