// Get, set and list calls: argument preparation, the route to the kernel or
// the cache, and the instance listing that grows its list until it fits.
#include <cstring>

#include "KiqBlockAccess.h"
#include "KiqSyscalls.h"
#include "misc/Panic.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqCache.h"
#include "zuksysinfo/KiqNodes.h"

using namespace KiqLayout;
using namespace KiqBlock;

namespace {

bool g_cacheOn = false;

constexpr uint32_t kPerInstanceBytes = 128;
constexpr uint32_t kMaxPerInstanceBytes = 2048;
constexpr uint32_t kDefaultInstanceCount = 10;
// A kernel that keeps asking for other sizes is not followed for ever.
constexpr int kMaxListAttempts = 64;

// The arguments of one call: the caller's list, or a temporary one made here.
class Prepared {
 public:
  ~Prepared() {
    if (owned_) KiqParam_Destroy(list_);
  }
  KIQ_Status prepare(uint32_t node, KiqParamHandle params);
  KiqParamHandle list() const { return list_; }
  uint32_t module() const { return module_; }

 private:
  void own(KiqParamHandle h) {
    if (owned_) KiqParam_Destroy(list_);
    list_ = h;
    owned_ = true;
  }
  KiqParamHandle list_ = nullptr;
  bool owned_ = false;
  uint32_t module_ = 0;
};

KIQ_Status Prepared::prepare(uint32_t node, KiqParamHandle params) {
  if (params == nullptr) {
    KiqParamHandle empty = KiqParam_New(kListInstance, 0);
    if (empty == nullptr) return KIQ_NO_MEMORY;
    own(empty);
    return KIQ_OK;
  }
  list_ = params;
  if (node >= kKiqModuleNodeBase) {
    // A module node's arguments start with the module's name.
    const char* name = nullptr;
    KIQ_Status st = KiqParam_GetString(params, 0, &name);
    if (st != KIQ_OK) return st;
    st = Kiq_GetModuleId(name, &module_);
    if (st != KIQ_OK) return st;
    KiqParamHandle rest = KiqParam_Copy(params, 1);
    if (rest == nullptr) return KIQ_NO_MEMORY;
    own(rest);
  }
  if (!KiqParam_IsPacked(list_)) {
    KiqParamHandle packed = KiqParam_Copy(list_, 0);
    if (packed == nullptr) return KIQ_NO_MEMORY;
    own(packed);
  }
  return KIQ_OK;
}

KiqSys::NodeTarget targetOf(uint32_t node, const Prepared& args) {
  return KiqSys::NodeTarget{node, args.module(), KiqNode_Checksum(node),
                            KiqParam_Block(args.list()), KiqParam_UsedSize(args.list())};
}

KIQ_Status reportFailure(KIQ_Status st) {
  if (st != KIQ_OK) FailureHook();
  return st;
}

// Empties a list the caller wants filled, freeing any separate buffers.
void emptyList(KiqParamHandle h) {
  while (KiqParam_Count(h) > 0) KiqParam_RemoveLast(h);
  uint8_t* b = h->block;
  put32(b, kInstances, 0);
  put32(b, kDataUsed, 0);
  const uint32_t inlineCap = get32(b, kInlineCapacity);
  put64(b, kNextFree, inlineCap != 0 ? get32(b, kEntriesSize) : 0);
}

// The kernel answers a list call by rewriting the list block in place.  Its
// answer is accepted only when the block still has the shape the client made
// and every entry stays inside it; otherwise the list is emptied again.
KIQ_Status kernelList(uint32_t node, const Prepared& args, KiqParamHandle out) {
  emptyList(out);
  uint8_t* b = out->block;
  const uint32_t type = get32(b, kType);
  const uint8_t flags = get8(b, kFlags);
  const uint32_t capacity = get32(b, kCapacity);
  const uint32_t inlineCap = get32(b, kInlineCapacity);
  const uint32_t entriesSize = get32(b, kEntriesSize);
  KIQ_Status st = KiqSys::list(targetOf(node, args), b, entriesSize + inlineCap);
  put32(b, kType, type);
  put8(b, kFlags, flags);
  if (st == KIQ_OK && KiqParam_ValidateReply(out, capacity, inlineCap) != KIQ_OK)
    st = KIQ_BAD_ARGUMENT;
  if (st != KIQ_OK) {
    const uint32_t instances = get32(b, kInstances);
    std::memset(b + kHeaderSize, 0, entriesSize - kHeaderSize);
    put32(b, kCount, 0);
    put32(b, kCapacity, capacity);
    put32(b, kEntriesSize, entriesSize);
    put32(b, kInlineCapacity, inlineCap);
    put64(b, kBase, addressOf(b));
    emptyList(out);
    if (st == KIQ_LIST_TOO_SMALL) put32(b, kInstances, instances);
  }
  return reportFailure(st);
}

KIQ_Status getListPrepared(uint32_t node, const Prepared& args, KiqParamHandle out) {
  if (g_cacheOn) {
    emptyList(out);
    return KiqCache_GetInstanceList(node, args.module(), args.list(), out);
  }
  return kernelList(node, args, out);
}

// A data buffer travels whole, header included: whatever came back, its
// capacity stays the caller's, and a length beyond it is refused.
KIQ_Status settleBlob(KiqBlob* blob, uint32_t capacity, KIQ_Status st) {
  uint8_t* raw = KiqBlob_Raw(blob);
  put32(raw, 0, capacity);
  if (get32(raw, 4) > capacity) {
    put32(raw, 4, 0);
    if (st == KIQ_OK) st = KIQ_BAD_ARGUMENT;
  }
  return st;
}

uint64_t entriesBytes(uint64_t capacity) {
  return kHeaderSize + uint64_t{kEntrySize} * capacity;
}

}  // namespace

bool Kiq_CacheOn() {
  return g_cacheOn;
}

KIQ_Status Kiq_UseCache(const char* path, int32_t logLevel) {
  KIQ_Status st = KiqCache_Init(path, logLevel);
  if (st == KIQ_OK) g_cacheOn = true;
  return st;
}

void Kiq_StopCache() {
  KiqCache_Cleanup();
  g_cacheOn = false;
}

KIQ_Status Kiq_Get(uint32_t node, KiqParamHandle params, void* out, uint32_t outLen) {
  if (out == nullptr && outLen != 0) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  if (g_cacheOn) return KiqCache_Get(node, args.module(), args.list(), out, outLen);
  return reportFailure(KiqSys::getData(targetOf(node, args), KiqSys::kOpGet, out, outLen));
}

KIQ_Status Kiq_GetBlob(uint32_t node, KiqParamHandle params, KiqBlob* blob) {
  if (blob == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  const uint32_t capacity = KiqBlob_Size(blob) - 8;
  if (g_cacheOn) {
    st = KiqCache_Get(node, args.module(), args.list(), KiqBlob_Raw(blob), KiqBlob_Size(blob));
    return settleBlob(blob, capacity, st);
  }
  st = KiqSys::getData(targetOf(node, args), KiqSys::kOpGetBlob, KiqBlob_Raw(blob),
                       KiqBlob_Size(blob));
  return reportFailure(settleBlob(blob, capacity, st));
}

KIQ_Status Kiq_Call(uint32_t node, KiqParamHandle params, uint32_t arg) {
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  if (g_cacheOn) return KiqCache_Call();
  return reportFailure(KiqSys::nodeCall(targetOf(node, args), arg));
}

KIQ_Status Kiq_SetList(uint32_t node, KiqParamHandle params, KiqParamHandle input, void* out,
                       uint32_t outLen) {
  if (out == nullptr && outLen != 0) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  if (g_cacheOn) return KiqCache_SetList();
  // The input travels packed; none is an empty plain list.
  KiqParamHandle temp = nullptr;
  if (input == nullptr)
    temp = KiqParam_New(kListPlain, 0);
  else if (!KiqParam_IsPacked(input))
    temp = KiqParam_Copy(input, 0);
  if ((input == nullptr || !KiqParam_IsPacked(input)) && temp == nullptr) return KIQ_NO_MEMORY;
  KiqParamHandle in = temp != nullptr ? temp : input;
  st = KiqSys::set(targetOf(node, args), KiqSys::kOpSetList, KiqParam_Block(in),
                   KiqParam_UsedSize(in), out, outLen);
  if (temp != nullptr) KiqParam_Destroy(temp);
  return reportFailure(st);
}

KIQ_Status Kiq_SetValue(uint32_t node, KiqParamHandle params, const uint64_t* value,
                        uint32_t valueLen, void* out, uint32_t outLen) {
  if (value == nullptr || (out == nullptr && outLen != 0)) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  if (g_cacheOn) return KiqCache_SetValue();
  return reportFailure(
      KiqSys::set(targetOf(node, args), KiqSys::kOpSetValue, value, valueLen, out, outLen));
}

KIQ_Status Kiq_SetBlob(uint32_t node, KiqParamHandle params, KiqBlob* in, KiqBlob* out) {
  if (in == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  if (g_cacheOn) return KiqCache_SetValue();
  const uint32_t outCapacity = out ? KiqBlob_Size(out) - 8 : 0;
  st = KiqSys::set(targetOf(node, args), KiqSys::kOpSetBlob, KiqBlob_Raw(in), KiqBlob_Size(in),
                   out ? KiqBlob_Raw(out) : nullptr, out ? KiqBlob_Size(out) : 0);
  if (out != nullptr) st = settleBlob(out, outCapacity, st);
  return reportFailure(st);
}

KIQ_Status Kiq_GetList(uint32_t node, KiqParamHandle params, KiqParamHandle out) {
  if (out == nullptr || out->block == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return getListPrepared(node, args, out);
}

KIQ_Status Kiq_GetInstances(uint32_t node, KiqParamHandle params, uint32_t initialCount,
                            KiqParamHandle* out) {
  if (out == nullptr) return KIQ_BAD_ARGUMENT;
  *out = nullptr;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;

  uint32_t perInstance = kPerInstanceBytes;
  const KiqNodeInfo* row = nullptr;
  if (KiqNode_Get(node, args.module(), &row) == KIQ_OK) {
    if (row->instance && row->intArgs) perInstance = 0;
    KiqNode_Release(row);
  }

  uint64_t capacity = initialCount;
  uint64_t previousTotal = 0;
  for (int attempt = 0; attempt < kMaxListAttempts; ++attempt) {
    KiqParamHandle list = KiqParam_Create(kListInstance, static_cast<uint32_t>(capacity),
                                          static_cast<uint32_t>(capacity * perInstance), 0);
    if (list == nullptr) return KIQ_NO_MEMORY;
    // A list without data gets at least the default capacity.
    capacity = KiqParam_Capacity(list);
    if (attempt == 0) previousTotal = entriesBytes(capacity) + capacity * perInstance;
    st = getListPrepared(node, args, list);
    if (st == KIQ_OK) {
      *out = list;
      return KIQ_OK;
    }
    const uint64_t needed = KiqParam_InstanceCount(list);
    KiqParam_Destroy(list);

    uint64_t newCapacity = capacity;
    uint64_t newSize = perInstance;
    if (st == KIQ_LIST_TOO_SMALL) {
      newCapacity = needed > 99 ? needed + needed / 20 : needed + 5;
    } else if (st == KIQ_INLINE_DATA_FULL) {
      if (perInstance > kMaxPerInstanceBytes - 1) return KIQ_LIMIT_EXCEEDED;
      newSize = perInstance * 2 > kMaxPerInstanceBytes ? kMaxPerInstanceBytes : perInstance * 2;
    } else {
      return st;
    }
    if (entriesBytes(newCapacity) > kKiqListBoundBytes) {
      if (st != KIQ_LIST_TOO_SMALL || entriesBytes(needed) > kKiqListBoundBytes)
        return reportFailure(KIQ_LIMIT_EXCEEDED);
      newCapacity = needed;
    }
    if (newCapacity == 0) newCapacity = 1;
    if (entriesBytes(newCapacity) + newCapacity * newSize > kKiqListBoundBytes)
      newSize = (kKiqListBoundBytes - entriesBytes(newCapacity)) / newCapacity;
    const uint64_t total = entriesBytes(newCapacity) + newCapacity * newSize;
    if (total == previousTotal) return reportFailure(KIQ_LIMIT_EXCEEDED);
    previousTotal = total;
    capacity = newCapacity;
    perInstance = static_cast<uint32_t>(newSize);
  }
  return reportFailure(KIQ_LIMIT_EXCEEDED);
}

KIQ_Status Kiq_GetInstanceList(uint32_t node, KiqParamHandle params, KiqParamHandle* out) {
  return Kiq_GetInstances(node, params, kDefaultInstanceCount, out);
}

KIQ_Status Kiq_GetModuleId(const char* name, uint32_t* id) {
  if (name == nullptr || id == nullptr) return KIQ_BAD_ARGUMENT;
  *id = kKiqNone;
  if (g_cacheOn) return KiqCache_GetModuleId(name, id);
  return reportFailure(KiqSys::moduleId(name, id));
}
