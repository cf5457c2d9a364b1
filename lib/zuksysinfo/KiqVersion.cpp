// The version check of the definitions the answers come from, and the reset
// of the process-wide state.
#include "KiqBackend.h"
#include "KiqInterfaceCheck.h"
#include "zuksysinfo/Kiq.h"

namespace {

const char kBuildDate[] = __DATE__ " " __TIME__;

}  // namespace

KIQ_Status Kiq_CheckVersion(char* buf, uint32_t len, const char** buildDate) {
  if (buf == nullptr || buildDate == nullptr) return KIQ_BAD_ARGUMENT;
  *buildDate = kBuildDate;
  KiqStrLCopy(buf, "_Unknown_", len);
  return KiqBackend_Current().version(buf, len);
}

void Kiq_ResetProcessState() {
  KiqInterface_Reset();
  if (Kiq_CacheOn()) Kiq_StopCache();
  KiqRemap_Reset();
}
