// The process-wide feature switches.  Each access takes the feature lock
// once, so a reader between two writes sees each write on its own.
#pragma once

#include <cstdint>

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// An index other than 0 and 1, or a null value, answers 5.
FWStatus_t GetFeatureFlag(int index, uint32_t* value);
FWStatus_t SetFeatureFlag(int index, uint32_t value);
void ResetFeatureFlags();

// True when either switch holds exactly 1; one locked read.
bool isAnyFeatureOn();

}  // namespace QrelFirewall
