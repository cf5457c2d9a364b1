// The library's two feature switches and their push into the kernel's flow
// configuration.  A switch counts as on only when it holds exactly 1.
#pragma once

#include <cstdint>

#include "qrelfw/FWStatus.h"

enum : int {
  FW_FEATURE_IPFIX_EXPORT = 0,
  FW_FEATURE_FLOW_MONITORING = 1,
};

// 5 for a null value or an index other than 0 and 1.  A failure of the
// feature lock is thrown (Locks::LockException), not returned.
FWStatus_t FW_GetFeatureFlag(int index, uint32_t* value);
FWStatus_t FW_SetFeatureFlag(int index, uint32_t value);
FWStatus_t FW_ResetFeatureFlags();
