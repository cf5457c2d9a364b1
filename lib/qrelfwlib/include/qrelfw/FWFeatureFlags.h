// The library's two feature switches and their push into the kernel's flow
// configuration.  A switch counts as on only when it holds exactly 1.  Any
// thread may call these; each access to the switches takes their lock.
#pragma once

#include <cstdint>

#include "qrelfw/FWStatus.h"

enum : int {
  FW_FEATURE_IPFIX_EXPORT = 0,
  FW_FEATURE_FLOW_MONITORING = 1,
};

// 5 for a null value or an index other than 0 and 1, and for a failure of
// the feature lock.
FWStatus_t FW_GetFeatureFlag(int index, uint32_t* value);
FWStatus_t FW_SetFeatureFlag(int index, uint32_t value);
FWStatus_t FW_ResetFeatureFlags();

// Makes the kernel's host-wide flow-collection bit follow the switches: reads
// the flow configuration and, only when the bit disagrees, writes it back
// flipped with the same records.  0 when nothing needed changing, else the
// status of the last request; 25 when the kernel answered a record length
// that is not whole records within 1024 of them (nothing is written back).
// 12 when the device does not open.
FWStatus_t FW_SyncFeatureFlags();
