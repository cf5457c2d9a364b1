// The cache backend's recorded calls: argument matching and checks, get,
// list and type lookups.  Every structure is checked to lie inside the file
// before it is read; a chain that leaves the file or loops past the size of
// the file is a corrupted cache (KIQ_NO_RECORDED_CALLS).
#include <cstring>
#include <new>

#include "KiqBlockAccess.h"
#include "KiqCacheState.h"
#include "zuksysinfo/KiqNodes.h"

using namespace KiqCacheLayout;
using namespace KiqCacheImpl;
using KiqLayout::kDataBase;
using KiqLayout::kDataLength;
using KiqLayout::kDataOffset;
using KiqLayout::kEntrySize;
using KiqLayout::kKind;
using KiqLayout::kKindData;
using KiqLayout::kKindInt;

namespace {

// Answers gets, instance lists and type requests from the mapped cache file. Gets and lists first
// pass validateNode, which finds the node's record, compares kind and checksum and has checkArgs
// test the arguments; they then walk the recorded entries until argsMatch accepts one. Type
// requests skip those checks and copy the recorded type tree into client memory. They share the
// one state(), which must be initialized first, and matching writes addresses into the mapping, so
// the mapping must be writable.
constexpr KIQ_Status kCorrupt = KIQ_NO_RECORDED_CALLS;
// The outermost type has depth 0 and depth 16 still passes, so 17 nested levels are the limit.
// This ends the recursion for a type that contains itself.
constexpr int kMaxTypeDepth = 16;
// Types copied for one lookup, counting every type, field and enum value:
// types that share their parts may name far more copies than the file
// holds, and a real node's type is far below this.
constexpr uint32_t kMaxTypeCopies = 1u << 16;
// Bounds the climb in checkArgs, so parents that form a loop end as a corrupted cache.
constexpr uint32_t kMaxDepth = 64;

// Makes a stored parameter entry usable in place: a data entry's base becomes
// the mapping's address once its data is known to lie inside the file.
bool rebase(State& s, uint32_t entry) {
  if (!s.fits(entry, kEntrySize)) return false;
  uint8_t* e = s.map + entry;
  const uint32_t kind = ByteOrder::LE::get32(e, kKind);
  if (kind == kKindInt) return true;
  if (kind != kKindData) return false;
  const uint64_t off = ByteOrder::LE::get64(e, kDataOffset);
  const uint32_t len = ByteOrder::LE::get32(e, kDataLength);
  // The offset is tested first so that the subtraction cannot wrap. With a length of 1000 and an
  // offset of 990, a 20-byte entry fails because only 10 bytes are left.
  if (off > s.length || len > s.length - off) return false;
  // Only the base is written and the offset stays relative to the file, so rebasing the same entry
  // on a later lookup gives the same result.
  ByteOrder::LE::putPtr(e, kDataBase, s.map);
  return true;
}

// Whether the stored argument chain at `chain` equals the request's entries
// taken from the last to the first.  *corrupt when the chain leaves the file.
bool argsMatch(State& s, uint32_t chain, KiqParamHandle params, bool* corrupt) {
  uint32_t remaining = KiqParam_Count(params);
  // A chain without a loop cannot have more elements than the file has room for, so going past
  // this number means a loop.
  const uint64_t maxSteps = s.length / kArgElementSize;
  for (uint64_t step = 0; chain != 0; ++step) {
    if (step > maxSteps || !s.fits(chain, kArgElementSize)) {
      *corrupt = true;
      return false;
    }
    // An element holds the next element's offset at 0 and its parameter entry's offset at 4.
    const uint32_t entry = s.u32(chain + 4);
    if (!rebase(s, entry)) {
      *corrupt = true;
      return false;
    }
    // The chain is longer than the request, which is a plain mismatch and not corruption.
    if (remaining == 0) return false;
    // For the request (5, 7) the chain's first element is compared with 7 and its second with 5.
    if (!KiqParam_EntriesEqual(KiqParam_Entry(params, remaining - 1), s.map + entry)) return false;
    --remaining;
    chain = s.u32(chain);
  }
  // A chain that ends early leaves arguments over and does not match; an empty chain matches an
  // empty request.
  return remaining == 0;
}

// The node row as the cache recorded it (the first 61 bytes).
bool storedRow(const State& s, uint32_t row, KiqNodeInfo* out) {
  if (row == 0) return false;
  KiqNode_DecodeRecord(s.map + row, out);
  return true;
}

// The row of a node on the way up: the cache's own, else the compiled one.
bool rowOf(uint32_t id, uint32_t module, KiqNodeInfo* out) {
  uint32_t record = 0, row = 0;
  if (lookupNode(id, module, &record, &row) == KIQ_OK && row != 0)
    return storedRow(state(), row, out);
  // The compiled table covers module 0 only, and the id test keeps the index inside it. A module's
  // node has no fallback.
  if (module != 0 || id >= kiqMaxNodes) return false;
  *out = kiqNodesLookupTab()[id];
  return true;
}

// Climbs from the node towards the root while going through the arguments from last to first,
// because the deepest instance node takes the last one. Rows come from the cache where it has
// them, so the check follows the recorded tree.
KIQ_Status checkArgs(uint32_t node, uint32_t module, bool isList, KiqParamHandle params) {
  const char* fn = isList ? "KiqCache_GetInstanceList" : "KiqCache_Get";
  if (KiqParam_Type(params) != KiqLayout::kListInstance) {
    log(0, fn, "expecting instance list");
    return KIQ_WRONG_KIND;
  }
  const uint32_t count = KiqParam_Count(params);
  // The two root nodes have no instance nodes above them and so accept no arguments.
  if (node == 0 || node == kKiqModuleNodeBase) {
    if (count != 0) {
      log(1, fn, "Expecting %d args, got %d args\n", 0, static_cast<int>(count));
      return KIQ_INDEX_BEYOND_COUNT;
    }
    return KIQ_OK;
  }
  // Signed, so that it can reach -1 once every argument is used.
  int64_t next = static_cast<int64_t>(count) - 1;
  uint32_t expected = 0;
  bool extraAllowed = false;
  uint32_t id = node;
  for (uint32_t depth = 0; id != 0 && id != kKiqModuleNodeBase; ++depth) {
    KiqNodeInfo info{};
    if (depth > kMaxDepth || !rowOf(id, module, &info)) return kCorrupt;
    // A list names no instance of the node it lists, only of those above it. With two nested
    // instance nodes, a get on a leaf below them takes two arguments and a list of the inner one
    // takes one.
    const bool takesArg = info.instance && (id != node || !isList);
    const bool intArgs = info.intArgs != 0;
    // One node on the path that allows extra arguments is enough for the whole path.
    extraAllowed = extraAllowed || info.extraArgs;
    const uint32_t parent = info.parent;
    if (takesArg) {
      ++expected;
      if (next < 0) {
        log(1, fn, "Got %d args, expecting more\n", static_cast<int>(count));
        return KIQ_INDEX_BEYOND_COUNT;
      }
      const uint32_t kind =
          ByteOrder::LE::get32(KiqParam_Entry(params, static_cast<uint32_t>(next)), kKind);
      const uint32_t want = intArgs ? kKindInt : kKindData;
      if (kind != want) {
        log(1, fn, "Arg %d is type %d, expecting type %d\n", static_cast<int>(next),
            static_cast<int>(kind), static_cast<int>(want));
        return KIQ_WRONG_KIND;
      }
      --next;
    }
    id = parent;
  }
  // What is left over stands at the front of the list. With three arguments and two nodes taking
  // one, next goes from 2 to 0, so one argument is left and is refused unless extras are allowed.
  if (next >= 0 && !extraAllowed) {
    log(1, fn, "Expecting %d args, got %d args\n", static_cast<int>(expected),
        static_cast<int>(count));
    return KIQ_INDEX_BEYOND_COUNT;
  }
  return KIQ_OK;
}

// Offsets into the mapped file, with 0 for absent. After findNode succeeds record is not 0, but
// row still may be.
struct Found {
  uint32_t record = 0;
  uint32_t row = 0;
};

// Reports any lookup failure as KIQ_NOT_FOUND, and a node that is known but has no record as
// KIQ_BAD_ARGUMENT.
KIQ_Status findNode(const char* fn, uint32_t node, uint32_t module, Found* f) {
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  if (lookupNode(node, module, &f->record, &f->row) != KIQ_OK) {
    log(1, fn, "Invalid node %d\n", static_cast<int>(node));
    return KIQ_NOT_FOUND;
  }
  if (f->record == 0) return KIQ_BAD_ARGUMENT;
  return KIQ_OK;
}

// What a get (leaf) or a list (instance node) requires of the node it reads.
struct NodeCheck {
  // Selects the flag of the decoded row that must be set, so validateNode can serve both gets and
  // lists.
  uint8_t KiqNodeInfo::*kind;
  const char* wrongKind;  // log text when the node is not of that kind
  KIQ_Status wrongKindStatus;
  bool isList;
  const char* failed;  // log text when any check fails
};

const NodeCheck kLeafCheck{&KiqNodeInfo::leaf, "Node %d isn't a leaf\n", KIQ_NOT_A_LEAF, false,
                           "Node %d failed validation checks for leaf node\n"};
const NodeCheck kInstanceCheck{&KiqNodeInfo::instance, "Node %d is not an instance node",
                               KIQ_NOT_FOUND, true,
                               "Node %d failed validation checks for instance node\n"};

// Finds the node's record and checks its kind, its interface checksum and
// the caller's arguments against what the cache recorded.
KIQ_Status validateNode(const char* fn, uint32_t node, uint32_t module, KiqParamHandle params,
                        const NodeCheck& check, Found* f) {
  KIQ_Status st = findNode(fn, node, module, f);
  if (st != KIQ_OK) return st;
  const State& s = state();
  KiqNodeInfo row{};
  const uint64_t recorded = s.u64(f->record + kNodeChecksum);
  // storedRow has to run first, as it fills the row that the flag is read from. A missing row is
  // reported as the wrong kind.
  if (!storedRow(s, f->row, &row) || !(row.*check.kind)) {
    log(1, fn, check.wrongKind, static_cast<int>(node));
    st = check.wrongKindStatus;
  } else if (row.checksum != recorded) {
    // Both values come from the cache, one from the node's row and the other from its record. A
    // difference ends the check before the arguments are looked at.
    log(1, fn, "KIQ iface mismatch on node %d, client=%#llx server=%#llx", static_cast<int>(node),
        static_cast<unsigned long long>(row.checksum), static_cast<unsigned long long>(recorded));
    st = KIQ_IFACE_MISMATCH;
  } else {
    st = checkArgs(node, module, check.isList, params);
  }
  // Comes on top of the message for the particular failure, and at level 0, so it shows at lower
  // log levels than most of those.
  if (st != KIQ_OK) log(0, fn, check.failed, static_cast<int>(node));
  return st;
}

}  // namespace

// Copies the data of the first recorded get whose arguments match. A status recorded with that get
// is returned as the answer, and arguments that match no entry give KIQ_BAD_ARGUMENT.
KIQ_Status KiqCache_Get(uint32_t node, uint32_t module, KiqParamHandle params, void* out,
                        uint32_t len) {
  const char* fn = "KiqCache_Get";
  Found f;
  KIQ_Status st = validateNode(fn, node, module, params, kLeafCheck, &f);
  if (st != KIQ_OK) return st;
  State& s = state();
  const uint32_t length = s.u32(f.record + kNodeGetLength);
  // The length must be equal, not just large enough, because len is also the number of bytes
  // copied below.
  if (len != length) {
    log(1, fn, "Data length mismatch for get on node %d (%d,%d)\n", static_cast<int>(node),
        static_cast<int>(len), static_cast<int>(length));
    return KIQ_DATA_LENGTH_MISMATCH;
  }
  const uint32_t count = s.u32(f.record + kNodeGetCount);
  if (count == 0) {
    log(0, fn, "WARNING: Possibly corrupted cache file: no GET calls for node %d\n",
        static_cast<int>(node));
    return KIQ_NO_RECORDED_CALLS;
  }
  // The walk below runs at most count steps, so this bound also ends a chain that loops.
  if (count > s.length / kGetEntrySize) return kCorrupt;
  uint32_t entry = s.u32(f.record + kNodeFirstGet);
  for (uint32_t i = 0; i < count; ++i) {
    if (!s.fits(entry, kGetEntrySize)) return kCorrupt;
    bool corrupt = false;
    if (argsMatch(s, s.u32(entry), params, &corrupt)) {
      // An entry holds its argument chain at 0, the status at 4, the data offset at 8 and the next
      // entry at 12. A recorded failure is returned before the data offset is used.
      const uint32_t status = s.u32(entry + 4);
      if (status != KIQ_OK) return status;
      const uint32_t data = s.u32(entry + 8);
      // With nothing to copy, neither the buffer nor the data offset matters, so a null out is
      // accepted here.
      if (len == 0) return KIQ_OK;
      if (out == nullptr) return KIQ_BAD_ARGUMENT;
      if (!s.fits(data, len)) return kCorrupt;
      std::memcpy(out, s.map + data, len);
      return KIQ_OK;
    }
    // argsMatch returns false both for a mismatch and for a broken chain; only the flag tells them
    // apart.
    if (corrupt) return kCorrupt;
    // This offset is checked at the start of the next round, so the last entry's link is never
    // followed.
    entry = s.u32(entry + 12);
  }
  return KIQ_BAD_ARGUMENT;
}

// Adds the instances of the first recorded list whose arguments match to `out`, without emptying
// it first. If an instance fails partway, those added before it stay in the list.
KIQ_Status KiqCache_GetInstanceList(uint32_t node, uint32_t module, KiqParamHandle params,
                                    KiqParamHandle out) {
  const char* fn = "KiqCache_GetInstanceList";
  if (out == nullptr || out->block == nullptr) return KIQ_BAD_ARGUMENT;
  Found f;
  KIQ_Status st = validateNode(fn, node, module, params, kInstanceCheck, &f);
  if (st != KIQ_OK) return st;
  State& s = state();
  const uint32_t count = s.u32(f.record + kNodeListCount);
  if (count == 0) {
    log(0, fn, "WARNING: Possibly corrupted cache file: no LIST calls for node %d\n",
        static_cast<int>(node));
    return KIQ_NO_RECORDED_CALLS;
  }
  if (count > s.length / kListEntrySize) return kCorrupt;
  uint32_t entry = s.u32(f.record + kNodeFirstList);
  for (uint32_t i = 0; i < count; ++i) {
    if (!s.fits(entry, kListEntrySize)) return kCorrupt;
    bool corrupt = false;
    if (!argsMatch(s, s.u32(entry), params, &corrupt)) {
      if (corrupt) return kCorrupt;
      entry = s.u32(entry + 16);
      continue;
    }
    const uint32_t status = s.u32(entry + 4);
    if (status != KIQ_OK) return status;
    const uint32_t instances = s.u32(entry + 12);
    if (instances > s.length / kInstanceSize) return kCorrupt;
    // The shortfall is only logged. The loop still runs, and the status returned is that of the
    // prepend that fails.
    if (KiqParam_Capacity(out) < instances)
      log(1, fn, "List too small (%d vs %d)", static_cast<int>(KiqParam_Capacity(out)),
          static_cast<int>(instances));
    uint32_t inst = s.u32(entry + 8);
    for (uint32_t k = 0; k < instances; ++k) {
      if (!s.fits(inst, kInstanceSize)) return kCorrupt;
      const uint32_t param = s.u32(inst + 4);
      if (!rebase(s, param)) return kCorrupt;
      const uint8_t* e = s.map + param;
      if (ByteOrder::LE::get32(e, kKind) == kKindInt) {
        // Prepending turns the stored order around: a chain of 3, 2, 1 gives the list 1, 2, 3.
        st = KiqParam_PrependInt(out, static_cast<int64_t>(ByteOrder::LE::get64(e, 4)));
      } else {
        const uint32_t len = ByteOrder::LE::get32(e, kDataLength);
        const auto* text = reinterpret_cast<const char*>(KiqParam_EntryData(e));
        // The prepend gets no length, so the text must end within its recorded bytes. Testing for
        // 0 first keeps len - 1 from wrapping.
        if (len == 0 || text[len - 1] != '\0') return kCorrupt;
        st = KiqParam_PrependString(out, text);
      }
      if (st != KIQ_OK) {
        log(0, fn, "Failed to add param to list: %#x", st);
        return st;
      }
      // An instance holds its parameter entry's offset at 4 and the next instance at 8.
      inst = s.u32(inst + 8);
    }
    return KIQ_OK;
  }
  return KIQ_BAD_ARGUMENT;
}

namespace {

// Copies a stored text into the client's memory; `optional` texts may be
// absent (offset 0).
KIQ_Status copyText(const State& s, uint32_t off, bool optional, const char** out) {
  *out = nullptr;
  if (off == 0 && optional) return KIQ_OK;
  // Null for offset 0, an offset past the end, or a text with no NUL before the end of the file.
  const char* text = s.text(off);
  if (text == nullptr) return kCorrupt;
  char* copy = nullptr;
  // Any failure to copy counts as KIQ_NO_MEMORY. The pointer is set on success only and is null
  // otherwise.
  return KiqStrDup(text, &copy) == KIQ_OK ? (*out = copy, KIQ_OK) : KIQ_NO_MEMORY;
}

// What is left of a lookup's kMaxTypeCopies.
class CopyBudget {
 public:
  bool take(uint64_t n) {
    // Compared in 64 bits before narrowing. A refused request takes nothing: with 10 left,
    // take(11) fails and 10 remain.
    if (n > left_) return false;
    left_ -= static_cast<uint32_t>(n);
    return true;
  }

 private:
  uint32_t left_ = kMaxTypeCopies;
};

// Copies the type at `off` and, by recursion, the types of its element or fields, all drawing on
// one budget. On failure the part built so far is freed and *out stays null.
KIQ_Status copyType(const State& s, uint32_t off, int depth, CopyBudget& budget,
                    const KiqTypeDef** out) {
  *out = nullptr;
  if (depth > kMaxTypeDepth || !s.fits(off, kTypeRecordSize) || !budget.take(1)) return kCorrupt;
  auto* t = static_cast<KiqTypeDef*>(kiqAllocFunc(sizeof(KiqTypeDef)));
  if (t == nullptr) return KIQ_NO_MEMORY;
  // Gives the type null pointers and zero counts, so that KiqType_Free can be handed one that is
  // only partly filled.
  new (t) KiqTypeDef{};
  t->kind = s.u32(off + 4);
  t->size = s.u32(off + 8);
  t->enumFlag = s.map[off + 24];
  KIQ_Status st = copyText(s, s.u32(off), false, &t->name);
  if (st == KIQ_OK) st = copyText(s, s.u32(off + 12), true, &t->description);
  // The meaning of these two depends on the kind. A struct or enum has its member count and the
  // offset of its member records here, an array the offset of its element type and that type's id.
  const uint32_t count = s.u32(off + 16);
  const uint32_t members = s.u32(off + 20);
  if (st == KIQ_OK && t->kind == KIQ_KIND_ARRAY) {
    st = copyType(s, count, depth + 1, budget, &t->element);
    t->elementTypeId = members;
  } else if (st == KIQ_OK && t->kind == KIQ_KIND_STRUCT && count > 0) {
    // Multiplied in 64 bits, so that a huge count cannot wrap to a small size that fits. The
    // budget is charged before memory is allocated.
    if (!s.fits(members, uint64_t{kFieldRecordSize} * count) || !budget.take(count)) {
      st = kCorrupt;
    } else {
      t->fields = static_cast<KiqStructField*>(kiqAllocFunc(sizeof(KiqStructField) * count));
      if (t->fields == nullptr) st = KIQ_NO_MEMORY;
    }
    if (st == KIQ_OK) {
      // Zeroed fields and a full memberCount keep the type consistent if a field fails halfway,
      // since the fields not yet reached hold null pointers when the type is freed.
      std::memset(static_cast<void*>(t->fields), 0, sizeof(KiqStructField) * count);
      t->memberCount = count;
      for (uint32_t i = 0; i < count && st == KIQ_OK; ++i) {
        const uint32_t fo = members + i * kFieldRecordSize;
        KiqStructField& f = t->fields[i];
        f.typeId = s.u32(fo + 8);
        f.offset = s.u32(fo + 12);
        st = copyText(s, s.u32(fo), false, &f.name);
        if (st == KIQ_OK) st = copyText(s, s.u32(fo + 16), true, &f.description);
        // Two fields naming the same record get a copy each, and both are charged to the budget.
        if (st == KIQ_OK) st = copyType(s, s.u32(fo + 4), depth + 1, budget, &f.type);
      }
    }
  } else if (st == KIQ_OK && t->kind == KIQ_KIND_ENUM && count > 0) {
    if (!s.fits(members, uint64_t{kEnumRecordSize} * count) || !budget.take(count)) {
      st = kCorrupt;
    } else {
      t->values = static_cast<KiqEnumValue*>(kiqAllocFunc(sizeof(KiqEnumValue) * count));
      if (t->values == nullptr) st = KIQ_NO_MEMORY;
    }
    if (st == KIQ_OK) {
      // Cleared for the same reason as the struct fields: a failed text leaves later values with
      // null pointers.
      std::memset(static_cast<void*>(t->values), 0, sizeof(KiqEnumValue) * count);
      t->memberCount = count;
      for (uint32_t i = 0; i < count && st == KIQ_OK; ++i) {
        const uint32_t vo = members + i * kEnumRecordSize;
        t->values[i].value = s.u32(vo + 4);
        st = copyText(s, s.u32(vo), false, &t->values[i].name);
        if (st == KIQ_OK) st = copyText(s, s.u32(vo + 8), true, &t->values[i].description);
      }
    }
  }
  if (st != KIQ_OK) {
    KiqType_Free(t);
    return st;
  }
  *out = t;
  return KIQ_OK;
}

}  // namespace

KIQ_Status KiqCache_GetType(uint32_t node, uint32_t module, const KiqTypeDef** type) {
  if (type == nullptr) return KIQ_BAD_ARGUMENT;
  *type = nullptr;
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  uint32_t record = 0, row = 0;
  KIQ_Status st = lookupNode(node, module, &record, &row);
  if (st != KIQ_OK) return st;
  if (row == 0) return KIQ_BAD_ARGUMENT;
  const uint32_t typeOff = s.u32(row + kRowGetType);
  // A node with no recorded type is not an error; the caller gets KIQ_OK and a null type.
  if (typeOff == 0) return KIQ_OK;
  // Every lookup starts with the full budget.
  CopyBudget budget;
  return copyType(s, typeOff, 0, budget, type);
}
