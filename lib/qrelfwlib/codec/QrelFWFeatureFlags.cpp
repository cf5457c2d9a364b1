// The feature switches: plain values under the feature lock, one access per
// lock, so a reader between two writes sees each write on its own.
#include "codec/QrelFWFeatureFlags.h"

#include "api/QrelFWPrettyPrinting.h"
#include "locks/ScopedLock.h"
#include "qrelfw/FWFeatureFlags.h"

namespace {

constexpr int kFeatureCount = 2;
uint32_t g_featureFlags[kFeatureCount] = {0, 0};

bool validIndex(int index) {
  return index >= 0 && index < kFeatureCount;
}

}  // namespace

FWStatus_t FW_GetFeatureFlag(int index, uint32_t* value) {
  if (!value || !validIndex(index)) return FW_STATUS_UNKNOWN_ERROR;
  Locks::ScopedLock lock(QrelFirewall::qrel_feature_mutex);
  *value = g_featureFlags[index];
  return FW_STATUS_OK;
}

FWStatus_t FW_SetFeatureFlag(int index, uint32_t value) {
  if (!validIndex(index)) return FW_STATUS_UNKNOWN_ERROR;
  Locks::ScopedLock lock(QrelFirewall::qrel_feature_mutex);
  g_featureFlags[index] = value;
  return FW_STATUS_OK;
}

FWStatus_t FW_ResetFeatureFlags() {
  Locks::ScopedLock lock(QrelFirewall::qrel_feature_mutex);
  for (uint32_t& flag : g_featureFlags) flag = 0;
  return FW_STATUS_OK;
}

bool QrelFirewall::isAnyFeatureOn() {
  Locks::ScopedLock lock(qrel_feature_mutex);
  return g_featureFlags[FW_FEATURE_IPFIX_EXPORT] == 1 ||
         g_featureFlags[FW_FEATURE_FLOW_MONITORING] == 1;
}
