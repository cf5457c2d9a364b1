// The feature switches and their push into the kernel.  A failure of the
// feature lock, or a device that does not open, comes back as a status.
#include "support/QrelFWFeatureFlags.h"

#include "flow/QrelFlowFeatureSync.h"
#include "qrelfw/FWFeatureFlags.h"
#include "support/QrelFWEntryPoint.h"

using namespace QrelFirewall;

FWStatus_t FW_GetFeatureFlag(int index, uint32_t* value) {
  return Guard(ClosedConvention{}, [&] { return GetFeatureFlag(index, value); });
}

FWStatus_t FW_SetFeatureFlag(int index, uint32_t value) {
  return Guard(ClosedConvention{}, [&] { return SetFeatureFlag(index, value); });
}

FWStatus_t FW_ResetFeatureFlags() {
  return Guard(ClosedConvention{}, []() -> FWStatus_t {
    ResetFeatureFlags();
    return FW_STATUS_OK;
  });
}

FWStatus_t FW_SyncFeatureFlags() {
  return Guard(ClosedConvention{}, [] { return SyncFeatureFlags(); });
}
