// A -F flow-exclusion text of setflowexclusion: ten fields separated by '|'
// (source and destination MAC, ethertypes, source and destination IP,
// protocols, source and destination port, source and destination vNIC or
// VM), each optional and each negated by a leading '!'.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowExclusion.h"

namespace Qrelioctl {

// Fills the zeroed `record`; false after the "ERROR: " line.
bool ParseFlowExclusionSpec(const char* text, FWFlowExclusion_t* record);

}  // namespace Qrelioctl
