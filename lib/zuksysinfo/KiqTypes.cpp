// Type definitions fetched from the kernel, and freeing them.
#include <cstring>
#include <new>

#include "KiqBackend.h"
#include "KiqSyscalls.h"
#include "byteorder/ByteOrder.h"
#include "zuksysinfo/KiqNodes.h"

namespace {

// Types may refer to each other; a kernel answer that loops is cut off here.
constexpr int kMaxTypeDepth = 16;

// The depth alone does not bound the work: sixteen levels of structures of
// three fields each would be 3^15 calls.  One fetch makes at most this many
// calls (type, field and value lookups together) before it gives up.
constexpr uint32_t kMaxTypeCalls = 16384;

// One budget is passed by reference through the whole recursion, so nested types draw on the same
// total. A structure with two plain fields uses 5 calls: one for itself, two field lookups and two
// type lookups.
class CallBudget {
 public:
  bool take() {
    // Stopping at zero keeps the unsigned counter from wrapping round to a huge allowance.
    if (left_ == 0) return false;
    --left_;
    return true;
  }

 private:
  uint32_t left_ = kMaxTypeCalls;
};

// Compiled definitions lie in one table, so an address within its range identifies them. Such
// entries were not allocated here and must not be freed.
bool isCompiled(const KiqTypeDef* t) {
  const KiqTypeDef* tab = kiqTypeDefsLookupTab();
  return t >= tab && t < tab + kiqMaxTypeDefs;
}

// A copy of a text the kernel wrote into a fixed buffer; null when empty and
// `nullWhenEmpty`.
bool copyText(const char* buf, size_t size, bool nullWhenEmpty, const char** out) {
  *out = nullptr;
  // The length is bounded by the buffer size, so a text that fills the buffer without a final zero
  // is still read within bounds; the copy gets its own terminator.
  size_t len = strnlen(buf, size);
  if (len == 0 && nullWhenEmpty) return true;
  auto* copy = static_cast<char*>(kiqAllocFunc(len + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, buf, len);
  copy[len] = '\0';
  *out = copy;
  return true;
}

// Declared ahead because fetch and fetchFields call each other for nested types.
KIQ_Status fetch(uint32_t module, uint32_t typeId, int depth, CallBudget& budget,
                 const KiqTypeDef** out);

// On an error the fields filled so far stay attached to `t`; fetch then releases them through
// KiqType_Free.
KIQ_Status fetchFields(uint32_t module, uint32_t typeId, int depth, CallBudget& budget,
                       KiqTypeDef* t) {
  if (t->memberCount == 0) return KIQ_OK;
  t->fields = static_cast<KiqStructField*>(kiqAllocFunc(sizeof(KiqStructField) * t->memberCount));
  if (t->fields == nullptr) return KIQ_NO_MEMORY;
  // Zeroed so that KiqType_Free can walk the whole array even when the loop stops halfway; fields
  // not reached hold null pointers.
  std::memset(static_cast<void*>(t->fields), 0, sizeof(KiqStructField) * t->memberCount);
  for (uint32_t i = 0; i < t->memberCount; ++i) {
    char name[kKiqNameBufferSize] = {}, desc[kKiqNameBufferSize] = {};
    KiqStructField& f = t->fields[i];
    // This pays for the field lookup only. The fetch of the field's type below takes its own call
    // from the budget.
    if (!budget.take()) return KIQ_LIMIT_EXCEEDED;
    KIQ_Status st = KiqSys::structField(module, typeId, i, &f.typeId, &f.offset, name, sizeof name,
                                        desc, sizeof desc);
    if (st != KIQ_OK) return st;
    if (!copyText(name, sizeof name, false, &f.name) ||
        !copyText(desc, sizeof desc, true, &f.description))
      return KIQ_NO_MEMORY;
    st = fetch(module, f.typeId, depth + 1, budget, &f.type);
    if (st != KIQ_OK) return st;
  }
  return KIQ_OK;
}

// Enum values refer to no other types, so there is no recursion and no depth to pass. Cleanup
// after an error is again left to fetch.
KIQ_Status fetchValues(uint32_t module, uint32_t typeId, CallBudget& budget, KiqTypeDef* t) {
  if (t->memberCount == 0) return KIQ_OK;
  t->values = static_cast<KiqEnumValue*>(kiqAllocFunc(sizeof(KiqEnumValue) * t->memberCount));
  if (t->values == nullptr) return KIQ_NO_MEMORY;
  std::memset(static_cast<void*>(t->values), 0, sizeof(KiqEnumValue) * t->memberCount);
  for (uint32_t i = 0; i < t->memberCount; ++i) {
    char name[kKiqNameBufferSize] = {}, desc[kKiqNameBufferSize] = {};
    KiqEnumValue& v = t->values[i];
    if (!budget.take()) return KIQ_LIMIT_EXCEEDED;
    KIQ_Status st =
        KiqSys::enumValue(module, typeId, i, &v.value, name, sizeof name, desc, sizeof desc);
    if (st != KIQ_OK) return st;
    if (!copyText(name, sizeof name, false, &v.name) ||
        !copyText(desc, sizeof desc, true, &v.description))
      return KIQ_NO_MEMORY;
  }
  return KIQ_OK;
}

// Members are fetched one call each: a count beyond this is not believed.
constexpr uint32_t kMaxMembers = 4096;

// Reads the type's header, then its element, fields or values depending on the kind. The result is
// handed out only when the whole tree is complete; on any error it is freed and *out stays null.
KIQ_Status fetch(uint32_t module, uint32_t typeId, int depth, CallBudget& budget,
                 const KiqTypeDef** out) {
  *out = nullptr;
  // The outermost type has depth 0, so depths 0 to 16 pass and 17 is refused. The depth is tested
  // first, so a refusal for depth takes nothing from the budget.
  if (depth > kMaxTypeDepth || !budget.take()) return KIQ_LIMIT_EXCEEDED;
  auto* t = static_cast<KiqTypeDef*>(kiqAllocFunc(sizeof(KiqTypeDef)));
  if (t == nullptr) return KIQ_NO_MEMORY;
  // The allocator returns raw memory. Constructing the object here gives its members defined
  // values before KiqType_Free may have to look at them.
  new (t) KiqTypeDef{};
  uint8_t info[kKiqTypeInfoSize] = {};
  char name[kKiqNameBufferSize] = {}, desc[kKiqNameBufferSize] = {};
  KIQ_Status st = KiqSys::typeDef(module, typeId, info, name, sizeof name, desc, sizeof desc);
  if (st != KIQ_OK) {
    // Nothing hangs off the type yet, so freeing the bare object is enough.
    kiqFreeFunc(t);
    return st;
  }
  using ByteOrder::LE::get32;
  // The word at offset 8 depends on the kind: a member count for structures and enums, an element
  // type id for arrays.
  t->kind = get32(info, 0);
  t->size = get32(info, 4);
  if (!copyText(name, sizeof name, false, &t->name) ||
      !copyText(desc, sizeof desc, true, &t->description)) {
    KiqType_Free(t);
    return KIQ_NO_MEMORY;
  }
  if (t->kind == KIQ_KIND_STRUCT || t->kind == KIQ_KIND_ENUM) {
    t->memberCount = get32(info, 8);
    // The error keeps the branches below from running, so no member array is allocated for an
    // oversized count.
    if (t->memberCount > kMaxMembers) st = KIQ_LIMIT_EXCEEDED;
  }
  if (t->kind == KIQ_KIND_ENUM) t->enumFlag = info[12];
  if (st == KIQ_OK && t->kind == KIQ_KIND_ARRAY) {
    t->elementTypeId = get32(info, 8);
    // An element type counts as one level deeper, so an array that leads back to itself ends at
    // the depth limit.
    st = fetch(module, t->elementTypeId, depth + 1, budget, &t->element);
  } else if (st == KIQ_OK && t->kind == KIQ_KIND_STRUCT) {
    st = fetchFields(module, typeId, depth, budget, t);
  } else if (st == KIQ_OK && t->kind == KIQ_KIND_ENUM) {
    st = fetchValues(module, typeId, budget, t);
  }
  if (st != KIQ_OK) {
    KiqType_Free(t);
    return st;
  }
  *out = t;
  return KIQ_OK;
}

}  // namespace

// Every outside call starts with a fresh budget. On success the caller owns the tree and releases
// it with KiqType_Free.
KIQ_Status KiqType_Fetch(uint32_t module, uint32_t typeId, const KiqTypeDef** type) {
  if (type == nullptr) return KIQ_BAD_ARGUMENT;
  CallBudget budget;
  return fetch(module, typeId, 0, budget, type);
}

// Accepts null, complete trees and trees left partial by a failed fetch. Compiled definitions are
// skipped at every level, because the check is repeated in each recursive call.
void KiqType_Free(const KiqTypeDef* type) {
  if (type == nullptr || isCompiled(type)) return;
  auto* t = const_cast<KiqTypeDef*>(type);
  // The array is tested before the member count is used, because a fetch may fail with the count
  // already set but no array allocated.
  if (t->fields != nullptr) {
    for (uint32_t i = 0; i < t->memberCount; ++i) {
      kiqFreeFunc(const_cast<char*>(t->fields[i].name));
      kiqFreeFunc(const_cast<char*>(t->fields[i].description));
      KiqType_Free(t->fields[i].type);
    }
    kiqFreeFunc(t->fields);
  }
  if (t->values != nullptr) {
    for (uint32_t i = 0; i < t->memberCount; ++i) {
      kiqFreeFunc(const_cast<char*>(t->values[i].name));
      kiqFreeFunc(const_cast<char*>(t->values[i].description));
    }
    kiqFreeFunc(t->values);
  }
  KiqType_Free(t->element);
  kiqFreeFunc(const_cast<char*>(t->name));
  kiqFreeFunc(const_cast<char*>(t->description));
  kiqFreeFunc(t);
}

// `which` selects the type id: 0 for the get type, 1 for the set output type and any other value
// for the set input type.
KIQ_Status KiqType_FetchForRecord(const uint8_t* record, uint32_t module, int which,
                                  const KiqTypeDef** type) {
  KiqNodeInfo row{};
  KiqNode_DecodeRecord(record, &row);
  const uint32_t typeId = which == 0   ? row.getTypeId
                          : which == 1 ? row.setOutTypeId
                                       : row.setInTypeId;
  // A record without such a type is not an error. *type is left untouched in this case, so a
  // caller has to set it to null beforehand to tell the two outcomes apart.
  if (typeId == kKiqNone) return KIQ_OK;
  return KiqType_Fetch(module, typeId, type);
}
