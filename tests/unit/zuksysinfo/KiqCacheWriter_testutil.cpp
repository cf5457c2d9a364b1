/*
 * Turns a description of modules, nodes and recorded calls into the bytes of a cache file and
 * saves them for a test to open. Everything is appended to one growing buffer, and a structure is
 * referred to by its offset, with 0 for none. Referenced structures are therefore written before
 * the ones that point at them, and linked lists are built from their last element. build drives
 * this from modules down to nodes, calls, arguments and types, and closes with the record length
 * and the main header. The optional layout collects offsets on the way, so that tests can damage
 * chosen structures afterwards.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "KiqCacheWriter.h"
#include "StringConcatWarning.h"
#include "byteorder/ByteOrder.h"
#include "gtest/gtest.h"
#include "zuksysinfo/KiqCache.h"

namespace KiqCacheTest {
using namespace KiqCacheLayout;

namespace {

// Hands out offsets and not pointers, because any append may move the buffer. Reserved space is
// zeroed, so a field left unwritten reads as 0 or as no reference.
class Out {
 public:
  uint32_t reserve(size_t n) {
    uint32_t off = static_cast<uint32_t>(f_.size());
    f_.resize(f_.size() + n, 0);
    return off;
  }
  uint32_t bytes(const void* p, size_t n) {
    uint32_t off = reserve(n);
    if (n > 0) std::memcpy(f_.data() + off, p, n);
    return off;
  }
  uint32_t text(const std::string& s) { return bytes(s.c_str(), s.size() + 1); }
  // Null and empty both become reference 0. No text can land there, since build puts the first
  // record's header at offset 0.
  uint32_t optText(const char* s) { return s && *s ? text(s) : 0; }
  void u32(uint32_t off, uint32_t v) { ByteOrder::LE::put32(f_.data(), off, v); }
  void u64(uint32_t off, uint64_t v) { ByteOrder::LE::put64(f_.data(), off, v); }
  std::vector<uint8_t>& data() { return f_; }

 private:
  std::vector<uint8_t> f_;
};

// An integer is stored in the entry itself. A string is written ahead of the entry, which keeps
// its offset and its length including the NUL.
uint32_t writeEntry(Out& o, const Arg& a) {
  uint32_t data = a.isInt ? 0 : o.text(a.text);
  uint32_t e = o.reserve(KiqLayout::kEntrySize);
  o.u32(e + KiqLayout::kKind, a.isInt ? KiqLayout::kKindInt : KiqLayout::kKindData);
  if (a.isInt) {
    o.u64(e + KiqLayout::kInt, static_cast<uint64_t>(a.value));
  } else {
    o.u64(e + KiqLayout::kDataOffset, data);
    o.u32(e + KiqLayout::kDataLength, static_cast<uint32_t>(a.text.size() + 1));
  }
  return e;
}

// The chain starts at the call's last argument.
uint32_t writeChain(Out& o, const std::vector<Arg>& args) {
  // Each element points back at the argument before it. For the arguments 5 and "a", the element
  // of 5 ends the chain and the element of "a" is returned; no arguments give 0.
  uint32_t next = 0;
  for (const Arg& a : args) {
    uint32_t entry = writeEntry(o, a);
    uint32_t elem = o.reserve(kArgElementSize);
    o.u32(elem, next);
    o.u32(elem + 4, entry);
    next = elem;
  }
  return next;
}

// Writes a type after the types it refers to and remembers its offset, so a shared type is stored
// once. The offset is recorded only at the end, so the types must not contain themselves.
uint32_t writeType(Out& o, const KiqTypeDef* t, std::map<const KiqTypeDef*, uint32_t>& done) {
  if (t == nullptr) return 0;
  auto it = done.find(t);
  if (it != done.end()) return it->second;
  uint32_t count = 0, members = 0;
  if (t->kind == KIQ_KIND_ARRAY) {
    // For an array the two member words change meaning: the count slot takes the element type's
    // offset and the members slot its type id.
    count = writeType(o, t->element, done);
    members = t->elementTypeId;
  } else if (t->kind == KIQ_KIND_STRUCT && t->memberCount > 0) {
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < t->memberCount; ++i)
      types.push_back(writeType(o, t->fields[i].type, done));
    members = o.reserve(kFieldRecordSize * t->memberCount);
    for (uint32_t i = 0; i < t->memberCount; ++i) {
      uint32_t f = members + i * kFieldRecordSize;
      // Writing the name may move the buffer. That is harmless here because u32 takes the buffer's
      // address only after its arguments have been evaluated.
      o.u32(f, o.text(t->fields[i].name));
      o.u32(f + 4, types[i]);
      o.u32(f + 8, t->fields[i].typeId);
      o.u32(f + 12, t->fields[i].offset);
      o.u32(f + 16, o.optText(t->fields[i].description));
    }
    count = t->memberCount;
  } else if (t->kind == KIQ_KIND_ENUM && t->memberCount > 0) {
    members = o.reserve(kEnumRecordSize * t->memberCount);
    for (uint32_t i = 0; i < t->memberCount; ++i) {
      uint32_t v = members + i * kEnumRecordSize;
      o.u32(v, o.text(t->values[i].name));
      o.u32(v + 4, t->values[i].value);
      o.u32(v + 8, o.optText(t->values[i].description));
    }
    count = t->memberCount;
  }
  uint32_t rec = o.reserve(kTypeRecordSize);
  o.u32(rec, o.text(t->name));
  o.u32(rec + 4, t->kind);
  o.u32(rec + 8, t->size);
  o.u32(rec + 12, o.optText(t->description));
  o.u32(rec + 16, count);
  o.u32(rec + 20, members);
  o.data()[rec + 24] = t->enumFlag;
  done[t] = rec;
  return rec;
}

uint32_t writeNode(Out& o, uint32_t module, const Node& n, uint32_t next, Layout* layout,
                   std::map<const KiqTypeDef*, uint32_t>& types) {
  const std::string tag = std::to_string(module) + ":" + std::to_string(n.index);
  uint32_t gets = 0;
  // Runs backwards so that each entry can store the offset of its successor. The list then starts
  // at call 0 and keeps the order of n.gets.
  for (size_t i = n.gets.size(); i-- > 0;) {
    const GetCall& g = n.gets[i];
    uint32_t chain = writeChain(o, g.args);
    uint32_t data = g.data.empty() ? 0 : o.bytes(g.data.data(), g.data.size());
    uint32_t e = o.reserve(kGetEntrySize);
    o.u32(e, chain);
    o.u32(e + 4, g.status);
    o.u32(e + 8, data);
    o.u32(e + 12, gets);
    gets = e;
    if (layout) layout->at["get:" + tag + ":" + std::to_string(i)] = e;
  }
  uint32_t lists = 0;
  for (size_t i = n.lists.size(); i-- > 0;) {
    const ListCall& l = n.lists[i];
    uint32_t chain = writeChain(o, l.args);
    uint32_t inst = 0;
    // Also backwards, so the instances are read back in their given order.
    for (size_t k = l.instances.size(); k-- > 0;) {
      uint32_t entry = writeEntry(o, l.instances[k]);
      uint32_t r = o.reserve(kInstanceSize);
      o.u32(r + 4, entry);
      o.u32(r + 8, inst);
      inst = r;
    }
    uint32_t e = o.reserve(kListEntrySize);
    o.u32(e, chain);
    o.u32(e + 4, l.status);
    o.u32(e + 8, inst);
    o.u32(e + 12, static_cast<uint32_t>(l.instances.size()));
    o.u32(e + 16, lists);
    lists = e;
    if (layout) layout->at["list:" + tag + ":" + std::to_string(i)] = e;
  }
  uint32_t row = 0;
  if (n.hasRow) {
    uint32_t name = o.text(n.row.name ? n.row.name : "");
    uint32_t type = writeType(o, n.row.getType, types);
    row = o.reserve(kKiqNodeRowSize);
    // Encodes the whole row first and then sets the name and type words to file offsets; the other
    // way round the encoding could overwrite them. The row is reserved last so that the pointer
    // passed in stays valid.
    KiqNode_EncodeRecord(n.row, o.data().data() + row);
    o.u32(row + kRowName, name);
    o.u32(row + kRowGetType, type);
    if (layout) layout->at["row:" + tag] = row;
  }
  uint32_t rec = o.reserve(kNodeRecordSize);
  o.u32(rec + kNodeIndex, n.index);
  o.u64(rec + kNodeChecksum, n.checksum);
  o.u32(rec + kNodeFirstList, lists);
  o.u32(rec + kNodeListCount, static_cast<uint32_t>(n.lists.size()));
  o.u32(rec + kNodeFirstGet, gets);
  o.u32(rec + kNodeGetCount, static_cast<uint32_t>(n.gets.size()));
  o.u32(rec + kNodeGetLength, n.getLength);
  o.u32(rec + kNodeRow, row);
  o.u32(rec + kNodeNext, next);
  if (layout) layout->at["node:" + tag] = rec;
  return rec;
}

}  // namespace

// Types, names and field lists sit in deques because these do not move existing elements when
// growing at either end, so the stored pointers stay good. With 2 levels of 3 fields, t1 is 3
// bytes, t0 is 9 bytes and the root, and a full copy holds 9 scalars.
TypeChain::TypeChain(uint32_t levels, uint32_t fields) {
  // Built from the scalar up, so every field's type already has its place.
  types_.push_front(KiqTypeDef{"u8", KIQ_KIND_SCALAR, 1, "%u", 0, nullptr, 0, nullptr, nullptr, 0});
  for (uint32_t level = levels; level-- > 0;) {
    const KiqTypeDef* next = &types_.front();
    std::vector<KiqStructField>& list = fields_.emplace_front();
    for (uint32_t i = 0; i < fields; ++i) {
      const std::string& name = names_.emplace_back(std::string(1, static_cast<char>('a' + i)));
      list.push_back(KiqStructField{name.c_str(), next, level + 1, i * next->size, nullptr});
    }
    const std::string& name = names_.emplace_back("t" + std::to_string(level));
    types_.push_front(KiqTypeDef{name.c_str(), KIQ_KIND_STRUCT, fields * next->size, nullptr,
                                 fields, nullptr, 0, list.data(), nullptr, 0});
  }
}

// The id indexes the table directly and must be a compiled node. Recorded calls start out empty
// for the test to add.
Node compiledNode(uint32_t id) {
  const KiqNodeInfo& row = kiqNodesLookupTab()[id];
  return Node{id, row.checksum, true, row, row.getSize, {}, {}};
}

std::vector<uint8_t> build(const File& file, Layout* layout) {
  Out o;
  // An empty first record, then the last record holding everything.
  uint32_t first = o.reserve(4);
  // A record header is the length, counting the header itself, shifted left by one, with bit 0
  // marking the last record. Here length 4 gives 8.
  o.u32(first, 4 << 1);
  uint32_t last = o.reserve(4);
  // Shared by all modules, so a type used in several of them is still written once.
  std::map<const KiqTypeDef*, uint32_t> types;
  uint32_t nextModule = 0;
  for (size_t m = file.modules.size(); m-- > 0;) {
    const Module& mod = file.modules[m];
    uint32_t nextNode = 0;
    for (size_t i = mod.nodes.size(); i-- > 0;)
      nextNode = writeNode(o, mod.id, mod.nodes[i], nextNode, layout, types);
    uint32_t rec = o.reserve(kModuleRecordSize);
    o.u32(rec + kModId, mod.id);
    // Copies one byte less than the field holds, so a long name is cut and the zeroed last byte
    // remains its terminator.
    std::strncpy(reinterpret_cast<char*>(o.data().data() + rec + kModName), mod.name.c_str(),
                 kModNameSize - 1);
    o.u32(rec + kModNodeCount, static_cast<uint32_t>(mod.nodes.size()));
    o.u32(rec + kModCapacity, mod.capacity);
    o.u32(rec + kModFirstNode, nextNode);
    o.u32(rec + kModNext, nextModule);
    nextModule = rec;
    if (layout) layout->at["module:" + std::to_string(mod.id)] = rec;
  }
  const uint32_t end = static_cast<uint32_t>(o.data().size());
  // Filled in only now that the length is known: a last record of 100 bytes gets 201. It must be
  // computed before the main header is reserved, which lies outside the record.
  o.u32(last, ((end - last) << 1) | 1);
  uint32_t h = o.reserve(kMainHeaderSize);
  o.u32(h + kHdrModuleCount, static_cast<uint32_t>(file.modules.size()));
  std::strncpy(reinterpret_cast<char*>(o.data().data() + h + kHdrVersion), file.version.c_str(),
               kHdrVersionSize - 1);
  std::strncpy(reinterpret_cast<char*>(o.data().data() + h + kHdrDefsMd5), file.md5.c_str(),
               kHdrDefsMd5Size - 1);
  o.u32(h + kHdrFirstModule, nextModule);
  if (layout) layout->header = h;
  return o.data();
}

// The process id keeps test processes running side by side apart. Within one process, reusing a
// name replaces the earlier file.
std::string writeTemp(const std::vector<uint8_t>& bytes, const std::string& name) {
  std::string path = ::testing::TempDir() + "kiqcache-" + std::to_string(::getpid()) + "-" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace KiqCacheTest
