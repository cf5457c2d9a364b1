// FW_SyncFeatureFlags: the kernel's host-wide flow-collection bit set from
// the feature switches, written back only when it disagrees.
#pragma once

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

FWStatus_t SyncFeatureFlags();

}  // namespace QrelFirewall
