// The system-information client against a kernel whose answers are the fuzz
// input: version texts, instance lists, node data, module node records and
// type definitions.  Every call answers a status, never reads or writes
// outside its buffers, and returns in bounded time.  The first byte picks
// the calls; the next four name the node, module or type asked about.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "FuzzQuiet.h"
#include "ScriptedKernel.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"
#include "zuksysinfo/KiqParams.h"

namespace {

// Node ids of the virtual machines' branch of the compiled tree.
constexpr uint32_t kNodeVm = 542;
constexpr uint32_t kNodeVmmGroupInfo = 543;
constexpr uint32_t kNodeCartelId = 545;

KiqParamHandle vmParams(int64_t vm) {
  KiqParamHandle h = KiqParam_New(KiqLayout::kListInstance, 1);
  if (h != nullptr) KiqParam_AddInt(h, vm);
  return h;
}

void versionThenRead() {
  char version[64];
  const char* date = nullptr;
  Kiq_CheckVersion(version, sizeof version, &date);
  // A mismatch turns remapping on: the next reads go through it.
  KiqParamHandle p = vmParams(1);
  uint8_t out[64];
  Kiq_Get(kNodeCartelId, p, out, sizeof out);
  KiqParam_Destroy(p);
}

void instanceList(uint32_t node) {
  KiqParamHandle list = nullptr;
  if (Kiq_GetInstanceList(node, nullptr, &list) != KIQ_OK) return;
  for (uint32_t i = 0; i < KiqParam_Count(list); ++i) {
    uint32_t u = 0;
    int64_t v = 0;
    const char* text = nullptr;
    KiqParam_GetRawU32(list, i, &u);
    KiqParam_GetInt64(list, i, &v);
    KiqParam_GetString(list, i, &text);
  }
  KiqParam_Destroy(list);
}

void nodeData(uint32_t node) {
  KiqParamHandle p = vmParams(node & 0xFF);
  uint8_t out[512];
  Kiq_Get(node, p, out, 1 + node % sizeof out);
  KiqBlob* blob = KiqBlob_New(64, nullptr, 0);
  if (blob != nullptr) {
    Kiq_GetBlob(kNodeVmmGroupInfo, p, blob);
    KiqBlob_Free(blob);
  }
  KiqParam_Destroy(p);
}

void moduleNodes(uint32_t ask) {
  uint32_t module = 0;
  Kiq_GetModuleId("fuzzmod", &module);
  const uint32_t node = kKiqModuleNodeBase + (ask & 0xFFF);
  const KiqNodeInfo* row = nullptr;
  if (KiqNode_Get(node, module, &row) == KIQ_OK) {
    const KiqNodeInfo* child = nullptr;
    if (KiqNode_FindChild(row, module, "state", &child) == KIQ_OK) KiqNode_Release(child);
    KiqNode_Release(row);
  }
  kiqFreeFunc(KiqNode_PathName(node, module));
  uint32_t* ids = nullptr;
  uint32_t count = 0;
  if (KiqNode_GetChildList(node, module, &ids, &count) == KIQ_OK) kiqFreeFunc(ids);
  const KiqTypeDef* type = nullptr;
  if (KiqNode_GetDataType(node, module, 0, &type) == KIQ_OK) KiqType_Free(type);
  KiqNode_ModuleNodeCount(module);
}

void typeDefinition(uint32_t ask) {
  const KiqTypeDef* type = nullptr;
  if (KiqType_Fetch(1 + (ask >> 16), ask & 0xFFFF, &type) == KIQ_OK) KiqType_Free(type);
}

void allInstances() {
  const uint32_t path[] = {kNodeVm};
  KiqParamHandle* params = nullptr;
  uint8_t* data = nullptr;
  KIQ_Status* statuses = nullptr;
  uint32_t count = 0;
  if (Kiq_GetAllInstances(1, path, nullptr, 0, kNodeCartelId, &params, &data, &statuses, &count) ==
      KIQ_OK)
    Kiq_FreeAllInstances(params, data, statuses, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size < 5 || size > 65536) return 0;
  const uint8_t selector = data[0];
  const uint32_t ask = ByteOrder::LE::get32(data, 1);
  FuzzedDataProvider input(data + 5, size - 5);
  Fuzz::ScriptedKernel kernel(input);
  Kiq_ResetProcessState();
  switch (selector % 6) {
    case 0:
      versionThenRead();
      break;
    case 1:
      instanceList(ask % 2 ? kNodeVm : ask % kiqMaxNodes);
      break;
    case 2:
      nodeData(ask % 2 ? kNodeCartelId : ask % kiqMaxNodes);
      break;
    case 3:
      moduleNodes(ask);
      break;
    case 4:
      typeDefinition(ask);
      break;
    default:
      allInstances();
      break;
  }
  return 0;
}
