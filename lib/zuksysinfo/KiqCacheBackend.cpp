// The cache backend: gets and lists are answered from the recorded cache
// file; it records no sets or calls.
#include "KiqBackend.h"
#include "KiqBlockAccess.h"
#include "zuksysinfo/KiqCache.h"

using namespace KiqBlock;

namespace {

// Forwards each get, list, module and type request to a KiqCache_ function, which does the
// argument checks and the lookup. Sets and calls drop their arguments and return the status of a
// KiqCache_ function that takes none. The class holds no data of its own, so one shared object
// serves the whole process.
class CacheBackend final : public KiqBackend {
 public:
  KIQ_Status get(const KiqNodeArgs& a, void* out, uint32_t outLen) override {
    return KiqCache_Get(a.node, a.module, a.list, out, outLen);
  }

  KIQ_Status getBlob(const KiqNodeArgs& a, KiqBlob* blob) override {
    // Leaves 8 bytes out of the blob's size, so a blob of size 264 has capacity 256. The size must
    // be at least 8, as the subtraction is unsigned. The get below takes the full size, which has
    // to equal the recorded length exactly.
    const uint32_t capacity = KiqBlob_Size(blob) - 8;
    KIQ_Status st = KiqCache_Get(a.node, a.module, a.list, KiqBlob_Raw(blob), KiqBlob_Size(blob));
    return settleBlob(blob, capacity, st);
  }

  KIQ_Status call(const KiqNodeArgs&, uint32_t) override { return KiqCache_Call(); }

  KIQ_Status setList(const KiqNodeArgs&, KiqParamHandle, void*, uint32_t) override {
    return KiqCache_SetList();
  }

  KIQ_Status setValue(const KiqNodeArgs&, const uint64_t*, uint32_t, void*, uint32_t) override {
    return KiqCache_SetValue();
  }

  KIQ_Status setBlob(const KiqNodeArgs&, KiqBlob*, KiqBlob*) override {
    return KiqCache_SetValue();
  }

  KIQ_Status list(const KiqNodeArgs& a, KiqParamHandle out) override {
    // The lookup prepends to whatever the list already holds, so entries from an earlier use would
    // end up behind the new ones.
    emptyList(out);
    return KiqCache_GetInstanceList(a.node, a.module, a.list, out);
  }

  KIQ_Status moduleId(const char* name, uint32_t* id) override {
    return KiqCache_GetModuleId(name, id);
  }

  KIQ_Status moduleNodeRecord(uint32_t node, uint32_t module, uint8_t* record, char* name,
                              uint32_t nameLen) override {
    return KiqCache_GetNodeRow(node, module, record, name, nameLen);
  }

  KIQ_Status moduleFirstNode(uint32_t module, uint32_t* first) override {
    return KiqCache_GetFirstChild(module, first);
  }

  // The file records a node's get type; the set types are the kernel's.
  KIQ_Status moduleType(uint32_t node, uint32_t module, int which,
                        const KiqTypeDef** type) override {
    if (which == 0) return KiqCache_GetType(node, module, type);
    // The row is read for its record bytes, from which the type is fetched; the name is dropped.
    uint8_t record[kKiqNodeRecordSize] = {};
    char name[kKiqNameBufferSize] = {};
    KIQ_Status st = KiqCache_GetNodeRow(node, module, record, name, sizeof name);
    if (st != KIQ_OK) return st;
    return KiqType_FetchForRecord(record, module, which, type);
  }

  bool isValidNode(uint32_t node, uint32_t module) override {
    return KiqCache_IsValidNode(node, module);
  }

  KIQ_Status version(char* buf, uint32_t len) override { return KiqCache_GetVersion(buf, len); }
};

}  // namespace

KiqBackend& KiqBackend_Cache() {
  // Built on the first call and the same object on every later one.
  static CacheBackend backend;
  return backend;
}
