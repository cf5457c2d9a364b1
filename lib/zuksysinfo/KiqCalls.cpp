// Get, set and list calls: argument preparation, the hand-over to the
// backend that answers, and the instance listing that grows its list until
// it fits.
#include "KiqBackend.h"
#include "misc/Panic.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"

using namespace KiqLayout;

namespace {

// Carries out node requests by preparing the arguments and passing them to the current backend.
// Prepared turns the caller's list into a packed one, and for a module node replaces the leading
// name with the module's id; any temporary list lives until the call returns. Kiq_GetInstances
// adds a retry loop that makes the list itself and resizes it according to the status the backend
// returns.
constexpr uint32_t kPerInstanceBytes = 128;
constexpr uint32_t kMaxPerInstanceBytes = 2048;
constexpr uint32_t kDefaultInstanceCount = 10;
// A kernel that keeps asking for other sizes is not followed for ever.
constexpr int kMaxListAttempts = 64;

// The arguments of one call: the caller's list, or a temporary one made here.
class Prepared {
 public:
  ~Prepared() {
    // The caller's own list is never destroyed here, only one made by prepare.
    if (owned_) KiqParam_Destroy(list_);
  }
  KIQ_Status prepare(uint32_t node, KiqParamHandle params);
  KiqParamHandle list() const { return list_; }
  uint32_t module() const { return module_; }

 private:
  void own(KiqParamHandle h) {
    // The old list may be the source of the new one, as when a shortened copy is then packed, so
    // the copy must be finished before it is passed in.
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
    // Null stands for no arguments. This returns before the name lookup, so module_ stays 0 even
    // for a module node.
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
    // The name now lives on as module_, so the backend gets only what follows it: (name, 3)
    // becomes (3).
    KiqParamHandle rest = KiqParam_Copy(params, 1);
    if (rest == nullptr) return KIQ_NO_MEMORY;
    own(rest);
  }
  // Tests list_ and not params, as the list may have been replaced just above.
  if (!KiqParam_IsPacked(list_)) {
    KiqParamHandle packed = KiqParam_Copy(list_, 0);
    if (packed == nullptr) return KIQ_NO_MEMORY;
    own(packed);
  }
  return KIQ_OK;
}

// The list is only borrowed, so the result must not outlive `args`.
KiqNodeArgs argsOf(uint32_t node, const Prepared& args) {
  return KiqNodeArgs{node, args.module(), args.list()};
}

// Used where the listing gives up on a size limit; statuses from the backend are returned without
// the hook.
KIQ_Status reportFailure(KIQ_Status st) {
  if (st != KIQ_OK) FailureHook();
  return st;
}

// The size of the header and entry table without inline data, in 64 bits so that a large capacity
// cannot wrap.
uint64_t entriesBytes(uint64_t capacity) {
  return kHeaderSize + uint64_t{kEntrySize} * capacity;
}

}  // namespace

KIQ_Status Kiq_Get(uint32_t node, KiqParamHandle params, void* out, uint32_t outLen) {
  // A null buffer is fine with length 0; Kiq_GetAllInstances reads leaves that way when it has no
  // size for them.
  if (out == nullptr && outLen != 0) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().get(argsOf(node, args), out, outLen);
}

KIQ_Status Kiq_GetBlob(uint32_t node, KiqParamHandle params, KiqBlob* blob) {
  if (blob == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().getBlob(argsOf(node, args), blob);
}

KIQ_Status Kiq_Call(uint32_t node, KiqParamHandle params, uint32_t arg) {
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().call(argsOf(node, args), arg);
}

KIQ_Status Kiq_SetList(uint32_t node, KiqParamHandle params, KiqParamHandle input, void* out,
                       uint32_t outLen) {
  if (out == nullptr && outLen != 0) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().setList(argsOf(node, args), input, out, outLen);
}

KIQ_Status Kiq_SetValue(uint32_t node, KiqParamHandle params, const uint64_t* value,
                        uint32_t valueLen, void* out, uint32_t outLen) {
  if (value == nullptr || (out == nullptr && outLen != 0)) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().setValue(argsOf(node, args), value, valueLen, out, outLen);
}

KIQ_Status Kiq_SetBlob(uint32_t node, KiqParamHandle params, KiqBlob* in, KiqBlob* out) {
  // Only the input is required here; a null `out` is passed on to the backend.
  if (in == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  return KiqBackend_Current().setBlob(argsOf(node, args), in, out);
}

KIQ_Status Kiq_GetList(uint32_t node, KiqParamHandle params, KiqParamHandle out) {
  if (out == nullptr || out->block == nullptr) return KIQ_BAD_ARGUMENT;
  Prepared args;
  KIQ_Status st = args.prepare(node, params);
  if (st != KIQ_OK) return st;
  // Makes one attempt with the caller's list and returns the backend's status, whereas
  // Kiq_GetInstances retries with a larger one.
  return KiqBackend_Current().list(argsOf(node, args), out);
}

// On success the caller owns *out and has to destroy it; on failure it is null. The list from a
// failed attempt is destroyed before the next is made.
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
    // Integers are stored in the entries themselves and need no inline data. If the row cannot be
    // fetched, the default size stays.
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
    // Computed from the capacity read back, which may be larger than the one asked for.
    if (attempt == 0) previousTotal = entriesBytes(capacity) + capacity * perInstance;
    st = KiqBackend_Current().list(argsOf(node, args), list);
    if (st == KIQ_OK) {
      *out = list;
      return KIQ_OK;
    }
    // Must be read before the list is destroyed.
    const uint64_t needed = KiqParam_InstanceCount(list);
    KiqParam_Destroy(list);

    uint64_t newCapacity = capacity;
    uint64_t newSize = perInstance;
    if (st == KIQ_LIST_TOO_SMALL) {
      // The slack lets instances that appear before the next attempt still fit: 40 needed gives
      // 45, and 200 gives 210.
      newCapacity = needed > 99 ? needed + needed / 20 : needed + 5;
    } else if (st == KIQ_INLINE_DATA_FULL) {
      if (perInstance > kMaxPerInstanceBytes - 1) return KIQ_LIMIT_EXCEEDED;
      // Doubles from 128 up to 2048 bytes per instance; a list still full at 2048 ends the call
      // above.
      newSize = perInstance * 2 > kMaxPerInstanceBytes ? kMaxPerInstanceBytes : perInstance * 2;
    } else {
      return st;
    }
    if (entriesBytes(newCapacity) > kKiqListBoundBytes) {
      // If only the slack goes past the bound, the exact count is tried instead. If even that does
      // not fit, or the capacity was not what ran out, the call fails.
      if (st != KIQ_LIST_TOO_SMALL || entriesBytes(needed) > kKiqListBoundBytes)
        return reportFailure(KIQ_LIMIT_EXCEEDED);
      newCapacity = needed;
    }
    // The division below needs a capacity other than 0.
    if (newCapacity == 0) newCapacity = 1;
    // Inline data gives way to entries and gets what they leave: 1000 bytes left for 10 entries
    // makes 100 each.
    if (entriesBytes(newCapacity) + newCapacity * newSize > kKiqListBoundBytes)
      newSize = (kKiqListBoundBytes - entriesBytes(newCapacity)) / newCapacity;
    const uint64_t total = entriesBytes(newCapacity) + newCapacity * newSize;
    // The same size again would bring no progress. This also ends the loop for integer instances
    // reported as out of inline data, since doubling 0 stays 0.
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

// Sets *id to kKiqNone before asking, so a backend that fails without writing leaves that value.
KIQ_Status Kiq_GetModuleId(const char* name, uint32_t* id) {
  if (name == nullptr || id == nullptr) return KIQ_BAD_ARGUMENT;
  *id = kKiqNone;
  return KiqBackend_Current().moduleId(name, id);
}
