// The one choice between the kernel and the cache file.
#include "KiqBackend.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqCache.h"

namespace {

// Null until a choice is made; KiqBackend_Current then answers with the kernel.
KiqBackend* g_current = nullptr;

}  // namespace

KiqBackend& KiqBackend_Current() {
  return g_current != nullptr ? *g_current : KiqBackend_Kernel();
}

bool Kiq_CacheOn() {
  return &KiqBackend_Current() == &KiqBackend_Cache();
}

KIQ_Status Kiq_UseCache(const char* path, int32_t logLevel) {
  KIQ_Status st = KiqCache_Init(path, logLevel);
  // Switched only after a successful init, so a file that fails to load leaves the earlier choice
  // in force.
  if (st == KIQ_OK) g_current = &KiqBackend_Cache();
  return st;
}

void Kiq_StopCache() {
  KiqCache_Cleanup();
  g_current = &KiqBackend_Kernel();
}
