// The compiled node and type tables, generated from KiqNodeDefs.def.
#include <array>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "zuksysinfo/KiqNodes.h"

#ifndef KIQ_DEFS_MD5
#error "KIQ_DEFS_MD5 must name the MD5 of KiqNodeDefs.def"
#endif

// Includes KiqNodeDefs.def four times, each time with one macro producing rows and the other three
// empty, to get flat arrays of types, fields, enum values and nodes. On first use a static Tables
// object links them into arrays indexed by id: types first, because node rows point at them, then
// nodes with their sibling chains and checksums. The lookups read that one object. The record
// functions convert a node row to and from a fixed little-endian byte layout.
const char KIQ_DefsMD5Sum[33] = KIQ_DEFS_MD5;

namespace {

constexpr uint32_t KIQ_NONE = kKiqNone;
constexpr uint32_t KIQ_SCALAR = KIQ_KIND_SCALAR;
constexpr uint32_t KIQ_ARRAY = KIQ_KIND_ARRAY;
constexpr uint32_t KIQ_STRUCT = KIQ_KIND_STRUCT;
constexpr uint32_t KIQ_ENUM = KIQ_KIND_ENUM;
// Bits of NodeDef::flags, which buildNodes splits into separate row fields. A leaf that can be set
// carries 0x01 | 0x02 = 0x03.
constexpr uint32_t KIQ_LEAF = 0x01;
constexpr uint32_t KIQ_SET = 0x02;
constexpr uint32_t KIQ_INST = 0x04;
constexpr uint32_t KIQ_MODROOT = 0x08;
constexpr uint32_t KIQ_EXTRA = 0x10;
constexpr uint32_t KIQ_INTARGS = 0x20;

struct TypeDef {
  uint32_t id;
  const char* name;
  uint32_t kind, size;
  const char* description;
  uint32_t elementTypeId;
};
struct FieldDef {
  uint32_t typeId;
  const char* name;
  uint32_t fieldTypeId, offset;
};
struct EnumDef {
  uint32_t typeId;
  const char* name;
  uint32_t value;
};
struct NodeDef {
  uint32_t id, parent;
  const char* name;
  uint32_t flags, getSize, getTypeId;
};

#define KIQ_TYPE(id, name, kind, size, desc, elem) TypeDef{id, name, kind, size, desc, elem},
#define KIQ_FIELD(...)
#define KIQ_ENUM_VALUE(...)
#define KIQ_NODE(...)
const TypeDef kTypeDefs[] = {
#include "KiqNodeDefs.def"
};
#undef KIQ_TYPE
#undef KIQ_FIELD
#define KIQ_TYPE(...)
#define KIQ_FIELD(type, name, fieldType, offset) FieldDef{type, name, fieldType, offset},
const FieldDef kFieldDefs[] = {
#include "KiqNodeDefs.def"
};
#undef KIQ_FIELD
#undef KIQ_ENUM_VALUE
#define KIQ_FIELD(...)
#define KIQ_ENUM_VALUE(type, name, value) EnumDef{type, name, value},
const EnumDef kEnumDefs[] = {
#include "KiqNodeDefs.def"
};
#undef KIQ_ENUM_VALUE
#undef KIQ_NODE
#define KIQ_ENUM_VALUE(...)
#define KIQ_NODE(id, parent, name, flags, size, type) NodeDef{id, parent, name, flags, size, type},
const NodeDef kNodeDefs[] = {
#include "KiqNodeDefs.def"
};
#undef KIQ_TYPE
#undef KIQ_FIELD
#undef KIQ_ENUM_VALUE
#undef KIQ_NODE

// Each byte is mixed in by xor before the multiply, and the product wraps modulo 2^64. Reading
// bytes as unsigned char keeps values above 0x7f from being sign-extended.
uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Rows point into this same object: types to the storage of the fields and values vectors, fields
// and nodes to types. A copy would still point into the original, so the tables are built in place
// and not moved.
struct Tables {
  std::array<KiqTypeDef, kiqMaxTypeDefs> types{};
  std::array<std::vector<KiqStructField>, kiqMaxTypeDefs> fields;
  std::array<std::vector<KiqEnumValue>, kiqMaxTypeDefs> values;
  std::array<KiqNodeInfo, kiqMaxNodes> nodes{};

  Tables() {
    buildTypes();
    buildNodes();
  }

  const KiqTypeDef* type(uint32_t id) const { return id < kiqMaxTypeDefs ? &types[id] : nullptr; }

  void buildTypes() {
    // Fills each slot first, so an id the definitions skip still reads as an unused scalar of size
    // 0.
    for (uint32_t i = 0; i < kiqMaxTypeDefs; ++i) {
      types[i] = KiqTypeDef{"unused", KIQ_SCALAR, 0, "", 0, nullptr, KIQ_NONE, nullptr, nullptr, 0};
    }
    for (const TypeDef& d : kTypeDefs) {
      KiqTypeDef& t = types[d.id];
      t.name = d.name;
      t.kind = d.kind;
      t.size = d.size;
      t.description = d.description;
      t.elementTypeId = d.elementTypeId;
    }
    // Only type ids are stored here; the type pointers are set in the last loop.
    for (const FieldDef& f : kFieldDefs)
      fields[f.typeId].push_back(KiqStructField{f.name, nullptr, f.fieldTypeId, f.offset, nullptr});
    for (const EnumDef& e : kEnumDefs)
      values[e.typeId].push_back(KiqEnumValue{e.name, e.value, nullptr});
    // Runs after all the push_back calls, because a vector that grows later would leave the
    // pointers taken from data() dangling.
    for (uint32_t i = 0; i < kiqMaxTypeDefs; ++i) {
      KiqTypeDef& t = types[i];
      if (t.kind == KIQ_ARRAY) t.element = type(t.elementTypeId);
      for (KiqStructField& f : fields[i]) f.type = type(f.typeId);
      if (t.kind == KIQ_STRUCT) {
        t.memberCount = static_cast<uint32_t>(fields[i].size());
        t.fields = fields[i].empty() ? nullptr : fields[i].data();
      }
      if (t.kind == KIQ_ENUM) {
        t.memberCount = static_cast<uint32_t>(values[i].size());
        t.values = values[i].empty() ? nullptr : values[i].data();
        t.enumFlag = 1;
      }
    }
  }

  // Climbs the parents and puts each name in front, stopping before node 0, whose name is left
  // out: C under B under node 0 gives "B/C". The guard ends the walk if the parents form a cycle.
  std::string pathOf(uint32_t id) const {
    std::string path = nodes[id].name;
    for (uint32_t p = nodes[id].parent, guard = 0; p != 0 && guard < kiqMaxNodes; ++guard) {
      path = std::string(nodes[p].name) + "/" + path;
      p = nodes[p].parent;
    }
    return path;
  }

  void buildNodes() {
    for (uint32_t i = 0; i < kiqMaxNodes; ++i) {
      KiqNodeInfo& n = nodes[i];
      n = KiqNodeInfo{};
      n.id = i;
      n.leaf = 1;
      n.nextSibling = n.firstChild = KIQ_NONE;
      n.getTypeId = n.setInTypeId = n.setOutTypeId = KIQ_NONE;
      n.reserved = KIQ_NONE;
      n.name = "unused";
      // The index is part of the text, so unused slots do not all share one hash input: slot 7
      // hashes "unused:7".
      n.checksum = fnv1a("unused:" + std::to_string(i));
    }
    // Holds the last child linked so far for each parent, so children are appended in definition
    // order without walking the chain. For children 4, 7 and 9 of node 2, node 2 gets firstChild
    // 4, 4 points to 7, 7 to 9, and 9 keeps KIQ_NONE.
    std::array<uint32_t, kiqMaxNodes> lastChild;
    lastChild.fill(KIQ_NONE);
    for (const NodeDef& d : kNodeDefs) {
      KiqNodeInfo& n = nodes[d.id];
      n.name = d.name;
      n.parent = d.parent;
      n.leaf = (d.flags & KIQ_LEAF) != 0;
      n.set = (d.flags & KIQ_SET) != 0;
      n.instance = (d.flags & KIQ_INST) != 0;
      n.moduleRoot = (d.flags & KIQ_MODROOT) != 0;
      n.extraArgs = (d.flags & KIQ_EXTRA) != 0;
      n.intArgs = (d.flags & KIQ_INTARGS) != 0;
      n.getSize = d.getSize;
      n.getTypeId = d.getTypeId;
      n.getType = type(d.getTypeId);
      // A settable node takes as input the same size and type it returns on a get; the set-output
      // type stays KIQ_NONE.
      if (n.set) {
        n.setInSize = d.getSize;
        n.setInTypeId = d.getTypeId;
        n.setInType = type(d.getTypeId);
      }
      // The root is not linked under a parent; with parent 0 it would become its own child.
      if (d.id == 0) continue;
      if (lastChild[d.parent] == KIQ_NONE)
        nodes[d.parent].firstChild = d.id;
      else
        nodes[lastChild[d.parent]].nextSibling = d.id;
      lastChild[d.parent] = d.id;
    }
    // A second pass, because a path needs the names and parents of its ancestors, which may be
    // defined after the node. Size 4, type 2 and flags 1 at "B/C" hash the text "B/C|4|2|1".
    for (const NodeDef& d : kNodeDefs) {
      const KiqNodeInfo& n = nodes[d.id];
      nodes[d.id].checksum = fnv1a(pathOf(d.id) + "|" + std::to_string(n.getSize) + "|" +
                                   std::to_string(n.getTypeId) + "|" + std::to_string(d.flags));
    }
  }
};

// Built on the first call; C++ makes this initialisation run once even when threads race for it.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const KiqNodeInfo* kiqNodesLookupTab() {
  return tables().nodes.data();
}

const KiqTypeDef* kiqTypeDefsLookupTab() {
  return tables().types.data();
}

uint64_t KiqNode_Checksum(uint32_t node) {
  return node < kiqMaxNodes ? kiqNodesLookupTab()[node].checksum : 0;
}

// Fields are packed without padding: the id takes bytes 0 to 3, the nine flags 4 to 12, so the
// parent starts at 13, and the checksum ends the record at 61 bytes. Order and offsets must match
// KiqNode_DecodeRecord. The name and type pointers are not part of the record.
void KiqNode_EncodeRecord(const KiqNodeInfo& n, uint8_t* r) {
  using namespace ByteOrder::LE;
  put32(r, 0, n.id);
  const uint8_t flags[9] = {n.leaf,      n.set,     n.flag6,  n.instance, n.moduleRoot,
                            n.extraArgs, n.intArgs, n.flag11, n.flag12};
  for (int i = 0; i < 9; ++i) put8(r, 4 + i, flags[i]);
  put32(r, 13, n.parent);
  put32(r, 17, n.nextSibling);
  put32(r, 21, n.firstChild);
  put32(r, 25, n.getSize);
  put32(r, 29, n.getTypeId);
  put32(r, 33, n.setInSize);
  put32(r, 37, n.setInTypeId);
  put32(r, 41, n.setOutSize);
  put32(r, 45, n.setOutTypeId);
  put32(r, 49, n.reserved);
  put64(r, 53, n.checksum);
}

// Leaves the name and the type pointers of the row as they were; the caller has to supply them.
void KiqNode_DecodeRecord(const uint8_t* r, KiqNodeInfo* n) {
  using namespace ByteOrder::LE;
  n->id = get32(r, 0);
  uint8_t* flags[9] = {&n->leaf,      &n->set,     &n->flag6,  &n->instance, &n->moduleRoot,
                       &n->extraArgs, &n->intArgs, &n->flag11, &n->flag12};
  for (int i = 0; i < 9; ++i) *flags[i] = get8(r, 4 + i);
  n->parent = get32(r, 13);
  n->nextSibling = get32(r, 17);
  n->firstChild = get32(r, 21);
  n->getSize = get32(r, 25);
  n->getTypeId = get32(r, 29);
  n->setInSize = get32(r, 33);
  n->setInTypeId = get32(r, 37);
  n->setOutSize = get32(r, 41);
  n->setOutTypeId = get32(r, 45);
  n->reserved = get32(r, 49);
  n->checksum = get64(r, 53);
}

// The module base plus 5 gives 5; a compiled id comes back unchanged.
uint32_t KiqNode_Index(uint32_t node) {
  return node >= kKiqModuleNodeBase ? node - kKiqModuleNodeBase : node;
}
