// Node-id remapping: when the kernel's definitions differ from the compiled
// ones, a compiled node id is translated to the kernel's id of the node with
// the same interface checksum.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "KiqBackend.h"
#include "byteorder/ByteOrder.h"
#include "misc/HashTable.h"
#include "zuksysinfo/KiqNodes.h"

namespace {

constexpr uint32_t kHashesNode = 1;
constexpr uint32_t kMaxKernelNodes = 2048;
constexpr uint32_t kHashesSize = kMaxKernelNodes * 8 + 4;
constexpr uint32_t kKeySize = 64;
constexpr uint32_t kRemapBuckets = 4096;

struct RemapRecord {
  char key[kKeySize];
  uint32_t kernelNode;
};
static_assert(sizeof(RemapRecord) == 68);

bool g_active = false;
HashTable* g_table = nullptr;

void keyOf(uint64_t checksum, char* key) {
  std::snprintf(key, kKeySize, "%" PRIu64, checksum);
}

void freeRecord(void* value) {
  kiqFreeFunc(value);
}

}  // namespace

bool KiqRemap_Active() {
  return g_active;
}

void KiqRemap_Enable(KiqBackend& kernel) {
  if (g_table != nullptr) return;
  auto* hashes = static_cast<uint8_t*>(kiqAllocFunc(kHashesSize));
  if (hashes == nullptr) return;
  std::memset(hashes, 0, kHashesSize);
  KIQ_Status st = KIQ_NO_MEMORY;
  if (KiqParamHandle none = KiqParam_New(KiqLayout::kListInstance, 0); none != nullptr) {
    st = kernel.get(KiqNodeArgs{kHashesNode, 0, none}, hashes, kHashesSize);
    KiqParam_Destroy(none);
  }
  const uint32_t count = ByteOrder::LE::get32(hashes, kMaxKernelNodes * 8);
  // A count beyond the checksum array is a broken answer: stay off.
  if (st != KIQ_OK || count > kMaxKernelNodes) {
    kiqFreeFunc(hashes);
    return;
  }
  HashTable* table = HashTable_Alloc(kRemapBuckets, HASH_STRING_KEY, freeRecord);
  for (uint32_t i = 0; i < count; ++i) {
    auto* rec = static_cast<RemapRecord*>(kiqAllocFunc(sizeof(RemapRecord)));
    if (rec == nullptr) {
      HashTable_Free(table);
      kiqFreeFunc(hashes);
      return;
    }
    keyOf(ByteOrder::LE::get64(hashes, i * 8), rec->key);
    rec->kernelNode = i;
    // The first kernel node with a checksum keeps it.
    if (!HashTable_Insert(table, rec->key, rec)) kiqFreeFunc(rec);
  }
  kiqFreeFunc(hashes);
  g_table = table;
  g_active = true;
}

uint32_t KiqRemap_Node(uint32_t node) {
  if (!g_active || node >= kKiqModuleNodeBase) return node;
  char key[kKeySize];
  keyOf(KiqNode_Checksum(node), key);
  void* value = nullptr;
  if (HashTable_Lookup(g_table, key, &value)) return static_cast<RemapRecord*>(value)->kernelNode;
  return node;
}

void KiqRemap_Reset() {
  if (g_table != nullptr) HashTable_Free(g_table);
  g_table = nullptr;
  g_active = false;
}
