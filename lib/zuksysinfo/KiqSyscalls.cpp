/*
 * Turns each request to the system-information tree into one hypervisor call with an ordered
 * argument list. Calls about a node go through issueNode, which puts the same six leading
 * arguments before the ones special to the call; the rest go through issue. Both store a non-zero
 * error in errno and return the status unchanged. Single 32-bit results arrive as little-endian
 * bytes in a U32Out and reach the caller's variable only when the status is KIQ_OK. The argument
 * order is the contract with the kernel, so it must not be rearranged.
 */
#include "KiqSyscalls.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "zuksysinfo/KiqNodes.h"

using Platform::HvArg;

namespace KiqSys {

namespace {

// errno is written only for a non-zero error, so a successful call leaves an older value there.
// Callers should judge by the returned status.
KIQ_Status issue(uint32_t call, std::initializer_list<HvArg> list) {
  std::vector<HvArg> args(list);
  Platform::HvResult r = Platform::hypervisorCall(call, args.data(), args.size());
  if (r.error != 0) errno = r.error;
  return r.status;
}

// The leading arguments of the node calls 0x4AA-0x4AD; the node id passes
// through the remapping first.
std::vector<HvArg> nodeArgs(const NodeTarget& t) {
  // The checksum travels as two 32-bit words, low half first: 0x1122334455667788 is passed as
  // 0x55667788 and then 0x11223344. The parameter size appears both as the bound of the buffer and
  // as an argument of its own.
  return {HvArg::val(KiqRemap_Node(t.node)),
          HvArg::val(t.module),
          HvArg::in(t.params, t.paramSize),
          HvArg::val(static_cast<uint32_t>(t.checksum)),
          HvArg::val(static_cast<uint32_t>(t.checksum >> 32)),
          HvArg::val(t.paramSize)};
}

// `rest` holds only what follows the six leading arguments, in the order the particular call
// expects.
KIQ_Status issueNode(uint32_t call, const NodeTarget& t, std::initializer_list<HvArg> rest) {
  std::vector<HvArg> args = nodeArgs(t);
  args.insert(args.end(), rest);
  Platform::HvResult r = Platform::hypervisorCall(call, args.data(), args.size());
  if (r.error != 0) errno = r.error;
  return r.status;
}

// A u32 the kernel writes for the caller.
struct U32Out {
  // The bytes start as zero and are decoded explicitly, so the result does not depend on the
  // host's byte order. For example, 2A 00 00 00 reads as 42. The object must outlive the call that
  // fills it.
  uint8_t raw[4] = {0, 0, 0, 0};
  HvArg arg() { return HvArg::out(raw, sizeof raw); }
  uint32_t value() const { return ByteOrder::LE::get32(raw, 0); }
};

// The terminating zero is counted, so "abc" gives 4 and the kernel receives a complete C string.
uint32_t textLen(const char* s) {
  return static_cast<uint32_t>(std::strlen(s) + 1);
}

}  // namespace

KIQ_Status getData(const NodeTarget& t, uint32_t op, void* out, uint32_t outLen) {
  // A data buffer carries its capacity in, so it travels both ways.
  HvArg buffer = op == kOpGetBlob ? HvArg::inout(out, outLen) : HvArg::out(out, outLen);
  // The length is also passed as a value, since the sized buffer stands only for the address
  // argument.
  return issueNode(kGetData, t, {HvArg::val(op), buffer, HvArg::val(outLen)});
}

// No output buffer is involved; the status is the only result besides errno.
KIQ_Status nodeCall(const NodeTarget& t, uint32_t arg) {
  return issueNode(kNodeCall, t, {HvArg::val(arg)});
}

// Input and output are separate buffers, each followed by its own length, so a set can hand data
// back in the same call.
KIQ_Status set(const NodeTarget& t, uint32_t op, const void* in, uint32_t inLen, void* out,
               uint32_t outLen) {
  return issueNode(kSet, t,
                   {HvArg::val(op), HvArg::in(in, inLen), HvArg::val(inLen),
                    HvArg::out(out, outLen), HvArg::val(outLen)});
}

// The result buffer travels both ways, so what the caller has put into it before the call is
// passed to the kernel as well.
KIQ_Status list(const NodeTarget& t, uint8_t* result, uint32_t resultSize) {
  return issueNode(kList, t, {HvArg::inout(result, resultSize), HvArg::val(resultSize)});
}

KIQ_Status defsVersion(const char* md5, char* buf, uint32_t len) {
  // The buffer travels both ways so a kernel that writes nothing leaves the
  // caller's text in place.
  return issue(kDefsVersion,
               {HvArg::in(md5, textLen(md5)), HvArg::inout(buf, len), HvArg::val(len)});
}

KIQ_Status moduleNodeCount(uint32_t module, uint32_t* count) {
  U32Out r;
  KIQ_Status st = issue(kModuleNodeCount, {HvArg::val(module), r.arg()});
  // On failure the caller's variable keeps its old value, so it must not be read without checking
  // the status. The other stubs that return numbers follow the same rule.
  if (st == KIQ_OK) *count = r.value();
  return st;
}

KIQ_Status moduleId(const char* name, uint32_t* id) {
  U32Out r;
  KIQ_Status st = issue(kModuleId, {HvArg::in(name, textLen(name)), r.arg()});
  if (st == KIQ_OK) *id = r.value();
  return st;
}

KIQ_Status moduleFirstNode(uint32_t module, uint32_t* node) {
  U32Out r;
  KIQ_Status st = issue(kModuleFirstNode, {HvArg::val(module), r.arg()});
  if (st == KIQ_OK) *node = r.value();
  return st;
}

// No length is passed for the record: the caller's buffer must hold at least kKiqNodeRecordSize
// bytes. The name buffer is bounded by nameLen.
KIQ_Status moduleNodeRecord(uint32_t node, uint32_t module, uint8_t* record, char* name,
                            uint32_t nameLen) {
  return issue(kModuleNodeRecord,
               {HvArg::val(node), HvArg::val(module), HvArg::out(record, kKiqNodeRecordSize),
                HvArg::out(name, nameLen), HvArg::val(nameLen)});
}

// The info buffer must hold kKiqTypeInfoSize bytes. It is handed back undecoded, so the caller has
// to pick the fields out of it.
KIQ_Status typeDef(uint32_t module, uint32_t typeId, uint8_t* info, char* name, uint32_t nameLen,
                   char* desc, uint32_t descLen) {
  return issue(kTypeDef, {HvArg::val(module), HvArg::val(typeId),
                          HvArg::out(info, kKiqTypeInfoSize), HvArg::out(name, nameLen),
                          HvArg::val(nameLen), HvArg::out(desc, descLen), HvArg::val(descLen)});
}

KIQ_Status enumValue(uint32_t module, uint32_t typeId, uint32_t index, uint32_t* value, char* name,
                     uint32_t nameLen, char* desc, uint32_t descLen) {
  U32Out v;
  KIQ_Status st = issue(kEnumValue, {HvArg::val(module), HvArg::val(typeId), HvArg::val(index),
                                     v.arg(), HvArg::out(name, nameLen), HvArg::val(nameLen),
                                     HvArg::out(desc, descLen), HvArg::val(descLen)});
  if (st == KIQ_OK) *value = v.value();
  return st;
}

KIQ_Status structField(uint32_t module, uint32_t typeId, uint32_t index, uint32_t* fieldType,
                       uint32_t* fieldOffset, char* name, uint32_t nameLen, char* desc,
                       uint32_t descLen) {
  // Type and offset are two separate outputs, and both are handed over together or not at all.
  U32Out type, offset;
  KIQ_Status st =
      issue(kStructField, {HvArg::val(module), HvArg::val(typeId), HvArg::val(index), type.arg(),
                           offset.arg(), HvArg::out(name, nameLen), HvArg::val(nameLen),
                           HvArg::out(desc, descLen), HvArg::val(descLen)});
  if (st == KIQ_OK) {
    *fieldType = type.value();
    *fieldOffset = offset.value();
  }
  return st;
}

KIQ_Status interfaceChecksum(uint32_t* checksum) {
  U32Out r;
  KIQ_Status st = issue(kInterfaceChecksum, {r.arg()});
  if (st == KIQ_OK) *checksum = r.value();
  return st;
}

}  // namespace KiqSys
