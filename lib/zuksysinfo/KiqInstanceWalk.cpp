// The instance walk: every tuple of instances along a path of instance nodes,
// with the value of a leaf read for each tuple.
#include <cstring>

#include "KiqBlockAccess.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"

using namespace KiqLayout;
using namespace KiqBlock;

namespace {

// A growable array of list handles on the subsystem's allocator.
class HandleArray {
 public:
  // Frees the array but not the lists in it; those must be destroyed or handed on separately.
  ~HandleArray() { kiqFreeFunc(items_); }
  bool push(KiqParamHandle h) {
    if (size_ == capacity_) {
      uint32_t wanted = capacity_ == 0 ? 100 : capacity_ * 2;
      auto* grown = static_cast<KiqParamHandle*>(kiqAllocFunc(sizeof(KiqParamHandle) * wanted));
      // The old array is still intact, and the caller keeps ownership of the handle it tried to
      // add.
      if (grown == nullptr) return false;
      if (size_ > 0) std::memcpy(grown, items_, sizeof(KiqParamHandle) * size_);
      kiqFreeFunc(items_);
      items_ = grown;
      capacity_ = wanted;
    }
    items_[size_++] = h;
    return true;
  }
  // The caller takes over the array and its lists. The size drops to 0, so it has to be read
  // beforehand.
  KiqParamHandle* release() {
    KiqParamHandle* out = items_;
    items_ = nullptr;
    size_ = capacity_ = 0;
    return out;
  }
  uint32_t size() const { return size_; }
  KiqParamHandle at(uint32_t i) const { return items_[i]; }

 private:
  KiqParamHandle* items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// Appends instance i of `list` (an integer or a string) to `args`.
KIQ_Status appendInstance(KiqParamHandle list, uint32_t i, KiqParamHandle args) {
  const uint8_t* e = KiqParam_Entry(list, i);
  if (e == nullptr) return KIQ_INDEX_BEYOND_COUNT;
  if (get32(e, kKind) == kKindInt)
    return KiqParam_AddInt(args, static_cast<int64_t>(get64(e, kInt)));
  const char* text = nullptr;
  KIQ_Status st = KiqParam_GetString(list, i, &text);
  if (st != KIQ_OK) return st;
  return KiqParam_AddString(args, text);
}

struct Walk {
  uint32_t levels;
  const uint32_t* path;
  HandleArray tuples;

  // Goes depth first, using `args` as a stack shared by all levels: each instance is appended,
  // followed down and removed again. If the first node lists a and b, with 1 and 2 under a and 3
  // under b, the tuples are (a,1), (a,2), (b,3).
  KIQ_Status level(uint32_t k, KiqParamHandle args) {
    KiqParamHandle list = nullptr;
    KIQ_Status st = Kiq_GetInstanceList(path[k], args, &list);
    if (st != KIQ_OK) return st;
    const uint32_t n = KiqParam_Count(list);
    for (uint32_t i = 0; i < n && st == KIQ_OK; ++i) {
      st = appendInstance(list, i, args);
      // Nothing was appended, so the removal below must be skipped.
      if (st != KIQ_OK) break;
      if (k + 1 < levels) {
        st = level(k + 1, args);
      } else {
        // Stored as a copy, because `args` changes with the next instance.
        KiqParamHandle tuple = KiqParam_Copy(args, 0);
        if (tuple == nullptr || !tuples.push(tuple)) {
          // A copy that was not stored has no other owner.
          if (tuple != nullptr) KiqParam_Destroy(tuple);
          st = KIQ_NO_MEMORY;
        }
      }
      // Also runs after a failure further down, so each level takes back what it added.
      KiqParam_RemoveLast(args);
    }
    KiqParam_Destroy(list);
    return st;
  }

  void freeTuples() {
    for (uint32_t i = 0; i < tuples.size(); ++i) KiqParam_Destroy(tuples.at(i));
  }
};

}  // namespace

// Takes the arrays and the count that Kiq_GetAllInstances returned; the count must match, as each
// list is destroyed by index.
void Kiq_FreeAllInstances(KiqParamHandle* params, uint8_t* data, KIQ_Status* statuses,
                          uint32_t count) {
  if (params != nullptr) {
    for (uint32_t i = 0; i < count; ++i) KiqParam_Destroy(params[i]);
    kiqFreeFunc(params);
  }
  kiqFreeFunc(data);
  kiqFreeFunc(statuses);
}

KIQ_Status Kiq_GetAllInstances(uint32_t levels, const uint32_t* pathNodes, KiqParamHandle leading,
                               uint32_t sizeMode, uint32_t leafNode, KiqParamHandle** params,
                               uint8_t** data, KIQ_Status** statuses, uint32_t* count) {
  if (pathNodes == nullptr || levels == 0 || count == nullptr || params == nullptr ||
      data == nullptr || statuses == nullptr)
    return KIQ_BAD_ARGUMENT;
  *count = 0;
  *params = nullptr;
  *data = nullptr;
  *statuses = nullptr;

  // Works on a copy, so the walk leaves the caller's leading arguments unchanged.
  KiqParamHandle args =
      leading != nullptr ? KiqParam_Copy(leading, 0) : KiqParam_New(kListInstance, levels - 1);
  if (args == nullptr) return KIQ_NO_MEMORY;
  Walk walk{levels, pathNodes, {}};
  KIQ_Status st = walk.level(0, args);
  KiqParam_Destroy(args);
  if (st != KIQ_OK) {
    // The array's destructor does not destroy the lists, so this has to come first.
    walk.freeTuples();
    return st;
  }
  const uint32_t n = walk.tuples.size();
  if (n == 0) return KIQ_OK;

  uint32_t slot = 0;
  // With another mode, or a leaf outside the compiled table, the slot stays 0 and the leaf is read
  // without a buffer.
  if (sizeMode == 0 && leafNode < kiqMaxNodes) slot = kiqNodesLookupTab()[leafNode].getSize;
  // The extra byte keeps the request above 0 when the slot is 0; three tuples of 8 bytes ask for
  // 25.
  auto* area = static_cast<uint8_t*>(kiqAllocFunc(uint64_t{n} * slot + 1));
  auto* results = static_cast<KIQ_Status*>(kiqAllocFunc(sizeof(KIQ_Status) * n));
  if (area == nullptr || results == nullptr) {
    kiqFreeFunc(area);
    kiqFreeFunc(results);
    walk.freeTuples();
    return KIQ_NO_MEMORY;
  }
  std::memset(area, 0, uint64_t{n} * slot + 1);
  // Tuple i, status i and the data at i * slot belong together. A failed get is kept in its status
  // and does not fail the whole call.
  for (uint32_t i = 0; i < n; ++i)
    results[i] =
        Kiq_Get(leafNode, walk.tuples.at(i), slot ? area + uint64_t{i} * slot : nullptr, slot);
  *params = walk.tuples.release();
  *data = area;
  *statuses = results;
  *count = n;
  return KIQ_OK;
}
