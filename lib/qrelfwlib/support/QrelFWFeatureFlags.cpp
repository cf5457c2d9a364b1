/*
 * Keeps two process-wide 32-bit switches, both 0 at start, behind one mutex. Index and pointer
 * checks come before the lock, so a refused call neither waits nor touches the array.
 */
#include "support/QrelFWFeatureFlags.h"

#include "locks/Mutex.h"
#include "locks/ScopedLock.h"
#include "qrelfw/FWFeatureFlags.h"

namespace QrelFirewall {

namespace {

constexpr int kFeatureCount = 2;
uint32_t g_featureFlags[kFeatureCount] = {0, 0};
Locks::Mutex g_featureMutex;

bool validIndex(int index) {
  return index >= 0 && index < kFeatureCount;
}

}  // namespace

FWStatus_t GetFeatureFlag(int index, uint32_t* value) {
  // A refused read leaves *value as it was, so the caller must test the status before using it.
  if (!value || !validIndex(index)) return FW_STATUS_UNKNOWN_ERROR;
  Locks::ScopedLock lock(g_featureMutex);
  *value = g_featureFlags[index];
  return FW_STATUS_OK;
}

FWStatus_t SetFeatureFlag(int index, uint32_t value) {
  if (!validIndex(index)) return FW_STATUS_UNKNOWN_ERROR;
  Locks::ScopedLock lock(g_featureMutex);
  g_featureFlags[index] = value;
  return FW_STATUS_OK;
}

void ResetFeatureFlags() {
  Locks::ScopedLock lock(g_featureMutex);
  for (uint32_t& flag : g_featureFlags) flag = 0;
}

bool isAnyFeatureOn() {
  Locks::ScopedLock lock(g_featureMutex);
  return g_featureFlags[FW_FEATURE_IPFIX_EXPORT] == 1 ||
         g_featureFlags[FW_FEATURE_FLOW_MONITORING] == 1;
}

}  // namespace QrelFirewall
