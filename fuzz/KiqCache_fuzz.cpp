// Cache files as a damaged or hostile recording might hold them: the cache
// backend refuses or answers, never reads outside the file or loops.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "zuksysinfo/KiqCache.h"

namespace {

// One argument, as text or as a number, so that both forms of lookup run. The caller owns the
// handle and destroys it.
KiqParamHandle args(bool withText) {
  KiqParamHandle h = KiqParam_New(KiqLayout::kListInstance, 2);
  if (withText)
    KiqParam_AddString(h, "dvs1");
  else
    KiqParam_AddInt(h, 11);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps parallel fuzz processes off each other's file; within one process each
  // input overwrites the last.
  static const std::string path = "/tmp/kiqcache-fuzz-" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (KiqCache_Init(path.c_str(), -1) != KIQ_OK) return 0;
  uint8_t out[16388];
  char version[21];
  KiqCache_GetVersion(version, sizeof version);
  // Stays 0 when the lookup sets nothing; the loop below then asks for module 0 twice.
  uint32_t id = 0;
  KiqCache_GetModuleId("", &id);
  for (uint32_t node : {0u, 1u, 542u, 543u, 545u, 601u, 602u, 5000u, 5001u}) {
    for (uint32_t module : {0u, id}) {
      for (bool text : {false, true}) {
        KiqParamHandle a = args(text);
        KiqCache_Get(node, module, a, out, 4);
        KiqParamHandle list = KiqParam_New(KiqLayout::kListInstance, 4);
        KiqCache_GetInstanceList(node, module, a, list);
        // Both handles belong to this pass and are freed whatever the queries returned.
        KiqParam_Destroy(list);
        KiqParam_Destroy(a);
      }
      const KiqTypeDef* type = nullptr;
      // The definition is the caller's to free, but only after KIQ_OK.
      if (KiqCache_GetType(node, module, &type) == KIQ_OK) KiqType_Free(type);
      uint8_t record[61];
      char name[16];
      KiqCache_GetNodeRow(node, module, record, name, sizeof name);
    }
  }
  // Ends what the successful init began, before the next input rewrites the same path.
  KiqCache_Cleanup();
  return 0;
}
