// Node lookups and navigation over the compiled table and module nodes.
#include "zuksysinfo/KiqNodes.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "KiqBackend.h"
#include "KiqSyscalls.h"

namespace {

// A module's tree comes from the kernel: walks over it are bounded so a
// cyclic answer cannot keep them going.
constexpr uint32_t kMaxWalk = 1u << 16;
// The path walk gives up once the depth passes this, so a path holds at most 65 names.
constexpr uint32_t kMaxDepth = 64;

// Tells by address whether a row belongs to the static table, which must not be freed.
bool isCompiled(const KiqNodeInfo* row) {
  const KiqNodeInfo* tab = kiqNodesLookupTab();
  return row >= tab && row < tab + kiqMaxNodes;
}

// Builds a row from two allocations, the row and its name. On success both pass to the caller, who
// gives them back through KiqNode_Release; on failure both are freed here and the output is not
// set.
KIQ_Status fetchModuleRow(uint32_t node, uint32_t module, const KiqNodeInfo** out) {
  auto* row = static_cast<KiqNodeInfo*>(kiqAllocFunc(sizeof(KiqNodeInfo)));
  auto* name = static_cast<char*>(kiqAllocFunc(kKiqNameBufferSize));
  if (row == nullptr || name == nullptr) {
    kiqFreeFunc(row);
    kiqFreeFunc(name);
    return KIQ_NO_MEMORY;
  }
  // The memory is raw, so the row is constructed first; fields that the record lacks, such as the
  // type pointers, keep these initial values.
  new (row) KiqNodeInfo{};
  std::memset(name, 0, kKiqNameBufferSize);
  uint8_t record[kKiqNodeRecordSize] = {};
  KIQ_Status st =
      KiqBackend_Current().moduleNodeRecord(node, module, record, name, kKiqNameBufferSize);
  if (st != KIQ_OK) {
    kiqFreeFunc(row);
    kiqFreeFunc(name);
    return st;
  }
  // Ends the name inside its buffer whatever the backend wrote, since later code compares and
  // copies it as a C string.
  name[kKiqNameBufferSize - 1] = '\0';
  KiqNode_DecodeRecord(record, row);
  row->name = name;
  *out = row;
  return KIQ_OK;
}

// The id after `id` in its parent's child chain.
uint32_t nextSibling(uint32_t id, uint32_t module, KIQ_Status* st) {
  const KiqNodeInfo* row = nullptr;
  *st = KiqNode_Get(id, module, &row);
  if (*st != KIQ_OK) return kKiqNone;
  // Copied out first, because the release may free the row.
  uint32_t next = row->nextSibling;
  KiqNode_Release(row);
  return next;
}

}  // namespace

// Ids below kiqMaxNodes give a pointer into the static table, ids from kKiqModuleNodeBase up give
// a freshly allocated copy, and those between are refused. Callers can pass either kind of row to
// KiqNode_Release.
KIQ_Status KiqNode_Get(uint32_t node, uint32_t module, const KiqNodeInfo** row) {
  if (row == nullptr) return KIQ_BAD_ARGUMENT;
  if (node < kiqMaxNodes) {
    *row = &kiqNodesLookupTab()[node];
    return KIQ_OK;
  }
  if (node < kKiqModuleNodeBase) return KIQ_BAD_ARGUMENT;
  return fetchModuleRow(node, module, row);
}

void KiqNode_Release(const KiqNodeInfo* row) {
  // Every row outside the compiled table was fetched for a module node; the
  // id inside it is the kernel's word and does not decide.
  if (row == nullptr || isCompiled(row)) return;
  kiqFreeFunc(const_cast<char*>(row->name));
  kiqFreeFunc(const_cast<KiqNodeInfo*>(row));
}

// Collects names from the node upwards, then joins them in reverse after a fixed prefix. The
// caller owns the returned string and frees it with kiqFreeFunc; a failed lookup, a failed
// allocation or too deep a chain gives null.
char* KiqNode_PathName(uint32_t node, uint32_t module) {
  std::vector<std::string> names;
  uint32_t id = node;
  for (uint32_t depth = 0;; ++depth) {
    if (depth > kMaxDepth) return nullptr;
    const KiqNodeInfo* row = nullptr;
    if (KiqNode_Get(id, module, &row) != KIQ_OK) return nullptr;
    names.emplace_back(row->name);
    uint32_t parent = row->parent;
    KiqNode_Release(row);
    // Ends at a node directly below the root, so the root's own name does not appear in the path.
    if (parent == 0 || parent == kKiqModuleNodeBase) break;
    id = parent;
  }
  char* path = nullptr;
  if (KiqStrDup(module != 0 ? "KIQ_MODULE_NODE" : "KIQ_NODE", &path) != KIQ_OK) return nullptr;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    char* joined = KiqJoinName(path, it->c_str());
    // The join yields a new string, so the old one is freed whether or not the join succeeded.
    kiqFreeFunc(path);
    if (joined == nullptr) return nullptr;
    path = joined;
  }
  return path;
}

// The wider signed result keeps -1 apart from valid 32-bit ids. A module root's children depend on
// the module, so they come from the backend and not from the row; a failed query also reads as -1.
int64_t KiqNode_FirstChild(const KiqNodeInfo* row, uint32_t module) {
  if (row == nullptr) return -1;
  if (row->moduleRoot) {
    uint32_t first = kKiqNone;
    KIQ_Status st = KiqBackend_Current().moduleFirstNode(module, &first);
    if (st != KIQ_OK || first == kKiqNone) return -1;
    return first;
  }
  return row->firstChild == kKiqNone ? -1 : static_cast<int64_t>(row->firstChild);
}

// Stops without an error when the array is full: five children and a max of 3 give count 3 and
// KIQ_OK. That limit also ends a cyclic sibling chain. A leaf is refused, and if a sibling lookup
// fails, ids and count keep what was gathered until then.
KIQ_Status KiqNode_GetChildren(uint32_t node, uint32_t module, uint32_t* ids, uint32_t max,
                               uint32_t* count) {
  if (count == nullptr || (ids == nullptr && max != 0)) return KIQ_BAD_ARGUMENT;
  *count = 0;
  const KiqNodeInfo* row = nullptr;
  KIQ_Status st = KiqNode_Get(node, module, &row);
  if (st != KIQ_OK) return st;
  // Both the leaf flag and the first child are read before the row is released.
  const bool leaf = row->leaf != 0;
  int64_t first = leaf ? -1 : KiqNode_FirstChild(row, module);
  KiqNode_Release(row);
  if (leaf) return KIQ_BAD_ARGUMENT;
  uint32_t id = first < 0 ? kKiqNone : static_cast<uint32_t>(first);
  while (id != kKiqNone && *count < max) {
    ids[(*count)++] = id;
    id = nextSibling(id, module, &st);
    if (st != KIQ_OK) return st;
  }
  return KIQ_OK;
}

// A leaf, a failed lookup and a node without children all give 0, and the count cannot exceed
// kMaxWalk, which is 65536.
uint32_t KiqNode_ChildCount(uint32_t node, uint32_t module) {
  uint32_t count = 0;
  std::vector<uint32_t> ids(kMaxWalk);
  if (KiqNode_GetChildren(node, module, ids.data(), kMaxWalk, &count) != KIQ_OK) return 0;
  return count;
}

// Gathers into a full-size scratch vector, then copies into an allocation of the right length,
// which the caller frees with kiqFreeFunc.
KIQ_Status KiqNode_GetChildList(uint32_t node, uint32_t module, uint32_t** ids, uint32_t* count) {
  if (ids == nullptr || count == nullptr) return KIQ_BAD_ARGUMENT;
  *ids = nullptr;
  *count = 0;
  std::vector<uint32_t> all(kMaxWalk);
  uint32_t n = 0;
  KIQ_Status st = KiqNode_GetChildren(node, module, all.data(), kMaxWalk, &n);
  if (st != KIQ_OK) return st;
  // Room for one id is asked for even when there are none, so an empty result does not become a
  // zero-size request whose null would read as out of memory.
  auto* out = static_cast<uint32_t*>(kiqAllocFunc(sizeof(uint32_t) * (n == 0 ? 1 : n)));
  if (out == nullptr) return KIQ_NO_MEMORY;
  std::memcpy(out, all.data(), sizeof(uint32_t) * n);
  *ids = out;
  *count = n;
  return KIQ_OK;
}

// A match passes the child's row to the caller, who must release it; rows that do not match are
// released on the way. When nothing matches, child is left untouched.
KIQ_Status KiqNode_FindChild(const KiqNodeInfo* row, uint32_t module, const char* name,
                             const KiqNodeInfo** child) {
  if (row == nullptr || name == nullptr || child == nullptr) return KIQ_BAD_ARGUMENT;
  int64_t first = KiqNode_FirstChild(row, module);
  uint32_t id = first < 0 ? kKiqNone : static_cast<uint32_t>(first);
  for (uint32_t steps = 0; id != kKiqNone && steps < kMaxWalk; ++steps) {
    const KiqNodeInfo* c = nullptr;
    KIQ_Status st = KiqNode_Get(id, module, &c);
    if (st != KIQ_OK) return st;
    if (std::strcmp(c->name, name) == 0) {
      *child = c;
      return KIQ_OK;
    }
    id = c->nextSibling;
    KiqNode_Release(c);
  }
  return KIQ_NOT_FOUND;
}

KIQ_Status KiqNode_GetDataType(uint32_t node, uint32_t module, int which, const KiqTypeDef** type) {
  if (type == nullptr || (which != 0 && which != 1)) return KIQ_BAD_ARGUMENT;
  *type = nullptr;
  // No release is needed here: below the module base a successful lookup always points into the
  // static table.
  if (node < kKiqModuleNodeBase) {
    const KiqNodeInfo* row = nullptr;
    KIQ_Status st = KiqNode_Get(node, module, &row);
    if (st != KIQ_OK) return st;
    *type = which == 0 ? row->getType : row->setOutType;
    return KIQ_OK;
  }
  return KiqBackend_Current().moduleType(node, module, which, type);
}

KIQ_Status KiqNode_GetInputType(uint32_t node, uint32_t module, const KiqTypeDef** type) {
  if (type == nullptr) return KIQ_BAD_ARGUMENT;
  *type = nullptr;
  if (node < kKiqModuleNodeBase) {
    const KiqNodeInfo* row = nullptr;
    KIQ_Status st = KiqNode_Get(node, module, &row);
    if (st != KIQ_OK) return st;
    *type = row->setInType;
    return KIQ_OK;
  }
  // Selector 2 means the input type; KiqNode_GetDataType accepts only 0 and 1 from its callers.
  return KiqBackend_Current().moduleType(node, module, 2, type);
}

// Always the kernel's count: a cache file records none.
uint32_t KiqNode_ModuleNodeCount(uint32_t module) {
  uint32_t count = 0;
  if (KiqSys::moduleNodeCount(module, &count) != KIQ_OK) return 0;
  return count;
}

// The two special results differ: 0 means the row is no module root and needs no module, while
// kKiqNone means the entry held no usable name or the backend did not resolve it.
uint32_t KiqNode_ModuleOfParams(const KiqNodeInfo* row, KiqParamHandle params, uint32_t entry) {
  if (row == nullptr || !row->moduleRoot) return 0;
  const char* name = nullptr;
  uint32_t id = kKiqNone;
  if (KiqParam_GetString(params, entry, &name) != KIQ_OK) return kKiqNone;
  if (KiqBackend_Current().moduleId(name, &id) != KIQ_OK) return kKiqNone;
  return id;
}

bool KiqNode_IsValid(uint32_t node, uint32_t module) {
  return KiqBackend_Current().isValidNode(node, module);
}
