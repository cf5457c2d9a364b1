/*
 * Answers the system-information calls from a list of virtual machines, writing results into the
 * call's own argument buffers. hypervisorCall clears the status and picks a method by call number;
 * get reads one node and list enumerates instances. Both check the argument shape and module, turn
 * the caller's node number into a compiled one and compare checksums before they look at the
 * output buffer. A failed check sets the status and returns.
 */
#include "SysInfoTree.h"

#include <algorithm>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"
#include "zuksysinfo/KiqStatus.h"

namespace Sim {

namespace {

using Platform::HvArg;
using Platform::HvCall;

constexpr uint32_t kHeader = 64;
constexpr uint32_t kEntry = 40;
constexpr uint32_t kMaxKernelNodes = 2048;
// How far a kernel of other definitions moves the node ids.
constexpr uint32_t kIdShift = 7;

// Compiled ids, matched after compiledIdOf has undone any renumbering. kVm and kVcpu are answered
// by list, the others by get.
enum Node : uint32_t {
  kHashes = 1,
  kUptime = 3,
  kVm = 542,
  kGroupInfo = 543,
  kDisplayName = 544,
  kCartel = 545,
  kVcpu = 546,
  kVcpuState = 547,
};

// One argument of a parameter block, read within the block's bounds.
struct Arg {
  bool isInt = true;
  uint64_t value = 0;
  std::string text;
};

// An entry has its type at 0 (0 means integer), an integer value at 4, and for text an offset from
// the block's start at 28 and a length at 36. On failure args may already hold earlier entries, so
// callers must test the result.
bool parseArgs(const std::vector<uint8_t>& block, std::vector<Arg>* args) {
  if (block.size() < kHeader) return false;
  const uint32_t count = ByteOrder::LE::get32(block.data(), 8);
  // Dividing keeps a huge count from overflowing: a 144-byte block allows (144 - 64) / 40 = 2
  // entries.
  if (count > (block.size() - kHeader) / kEntry) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block.data() + kHeader + kEntry * i;
    Arg a;
    if (ByteOrder::LE::get32(e, 0) == 0) {
      a.value = ByteOrder::LE::get64(e, 4);
    } else {
      const uint64_t off = ByteOrder::LE::get64(e, 28);
      const uint32_t len = ByteOrder::LE::get32(e, 36);
      // Comparing len with what remains after off avoids a sum that could wrap. The length counts
      // the closing NUL, so 0 is refused and the text is one byte shorter.
      if (len == 0 || off > block.size() || len > block.size() - off) return false;
      const char* p = reinterpret_cast<const char*>(block.data() + off);
      if (p[len - 1] != '\0') return false;
      a.isInt = false;
      a.text.assign(p, len - 1);
    }
    args->push_back(a);
  }
  return true;
}

bool shapeIs(const HvCall& c, const std::vector<uint8_t>& kinds) {
  if (c.args.size() != kinds.size()) return false;
  for (size_t i = 0; i < kinds.size(); ++i)
    if (c.args[i].kind != kinds[i]) return false;
  return true;
}

void fail(HvCall& c, uint32_t status) {
  c.status = status;
}

}  // namespace

bool SysInfoTree::handles(uint32_t call) {
  return call == 0x400 || (call >= 0x4AA && call <= 0x4B5);
}

// Rotates ids 2 to kiqMaxNodes - 1 by kIdShift, so 2 becomes 9. Ids 0 and 1 stay put, which lets a
// client find the checksum table, node 1, before it knows the new numbers.
uint32_t SysInfoTree::kernelIdOf(uint32_t compiled) const {
  if (!kernel_.otherDefinitions || compiled < 2 || compiled >= kiqMaxNodes) return compiled;
  return (compiled - 2 + kIdShift) % (kiqMaxNodes - 2) + 2;
}

uint32_t SysInfoTree::compiledIdOf(uint32_t kernel) const {
  if (!kernel_.otherDefinitions || kernel < 2 || kernel >= kiqMaxNodes) return kernel;
  // The span is added before subtracting because the arithmetic is unsigned: kernel id 2 would
  // otherwise go below zero. Id 9 comes back as 2.
  return (kernel - 2 + (kiqMaxNodes - 2) - kIdShift) % (kiqMaxNodes - 2) + 2;
}

void SysInfoTree::hypervisorCall(HvCall& c) const {
  c.status = 0;
  c.error = 0;
  switch (c.call) {
    case 0x400:
      interfaceChecksum(c);
      return;
    case 0x4AE:
      definitionsVersion(c);
      return;
    case 0x4AA:
      get(c);
      return;
    case 0x4AD:
      list(c);
      return;
    default:
      // No loadable modules and no set calls on this host.
      fail(c, KIQ_NOT_FOUND);
  }
}

void SysInfoTree::interfaceChecksum(HvCall& c) const {
  if (!shapeIs(c, {HvArg::Out}) || c.args[0].data.size() != 4) return fail(c, KIQ_BAD_ARGUMENT);
  ByteOrder::LE::put32(c.args[0].data.data(), 0, kernel_.interfaceChecksum);
}

void SysInfoTree::definitionsVersion(HvCall& c) const {
  if (!shapeIs(c, {HvArg::In, HvArg::Out, HvArg::Value}) &&
      !shapeIs(c, {HvArg::In, HvArg::InOut, HvArg::Value}))
    return fail(c, KIQ_BAD_ARGUMENT);
  std::vector<uint8_t>& buf = c.args[1].data;
  // The text goes out even when the check below fails, so the caller gets it along with the
  // mismatch. An 8-byte buffer gets 7 characters and a NUL.
  if (!buf.empty()) {
    const std::string text = kernel_.versionText.value_or(kVersionText);
    const size_t n = std::min(text.size(), buf.size() - 1);
    std::memcpy(buf.data(), text.data(), n);
    buf[n] = 0;
  }
  const std::vector<uint8_t>& sent = c.args[0].data;
  const bool same = sent.size() >= 32 && std::memcmp(sent.data(), KIQ_DefsMD5Sum, 32) == 0;
  if (kernel_.otherDefinitions || !same) fail(c, KIQ_DEFS_MISMATCH);
}

// Finds the VM named by the first parameter, compared by its low 32 bits. The pointer aims into
// vms_ and lasts no longer than the tree.
const SysInfoVm* SysInfoTree::vmOf(const std::vector<uint8_t>& params) const {
  std::vector<Arg> args;
  if (!parseArgs(params, &args) || args.empty() || !args[0].isInt) return nullptr;
  for (const SysInfoVm& vm : vms_)
    if (vm.vmId == static_cast<uint32_t>(args[0].value)) return &vm;
  return nullptr;
}

// 0x4AA: node, module, parameters, checksum low and high, parameter size,
// operation, output, output length.
void SysInfoTree::get(HvCall& c) const {
  using K = HvArg::Kind;
  const bool plain = shapeIs(
      c, {K::Value, K::Value, K::In, K::Value, K::Value, K::Value, K::Value, K::Out, K::Value});
  const bool blob = shapeIs(
      c, {K::Value, K::Value, K::In, K::Value, K::Value, K::Value, K::Value, K::InOut, K::Value});
  if (!plain && !blob) return fail(c, KIQ_BAD_ARGUMENT);
  const uint32_t node = compiledIdOf(static_cast<uint32_t>(c.args[0].value));
  const uint64_t checksum = (c.args[4].value << 32) | (c.args[3].value & 0xFFFFFFFFu);
  if (c.args[1].value != 0) return fail(c, KIQ_NOT_FOUND);
  if (node >= kiqMaxNodes || checksum != KiqNode_Checksum(node)) return fail(c, KIQ_IFACE_MISMATCH);
  std::vector<uint8_t>& out = c.args[7].data;
  // A data buffer (operation 3) carries {capacity, length} before its data.
  const bool asBlob = c.args[6].value == 3;
  // Operation 0 goes with an Out buffer and operation 3 with an InOut one; other pairings are
  // refused.
  if (asBlob != blob || (c.args[6].value != 0 && !asBlob)) return fail(c, KIQ_BAD_ARGUMENT);
  const size_t at = asBlob ? 8 : 0;
  if (out.size() < at) return fail(c, KIQ_BAD_ARGUMENT);
  const size_t room = out.size() - at;
  const uint32_t size = kiqNodesLookupTab()[node].getSize;
  // A 4-byte leaf needs a plain buffer of exactly 4 bytes, or a data buffer of at least 8 + 4 =
  // 12.
  if (!kiqNodesLookupTab()[node].leaf || room < size || (!asBlob && room != size))
    return fail(c, KIQ_BAD_ARGUMENT);
  uint8_t* dst = out.data() + at;
  const SysInfoVm* vm = nullptr;
  switch (node) {
    case kHashes:
      for (uint32_t i = 0; i < kiqMaxNodes; ++i) {
        // The checksum goes into the slot of the kernel's id: with the shift, slot 9 holds node
        // 2's, from which a client can work out the renumbering.
        const uint32_t k = kernelIdOf(i);
        if (k < kMaxKernelNodes) ByteOrder::LE::put64(dst, k * 8, KiqNode_Checksum(i));
      }
      ByteOrder::LE::put32(dst, kMaxKernelNodes * 8, kiqMaxNodes);
      break;
    case kUptime:
      ByteOrder::LE::put64(dst, 0, 86400);
      break;
    case kGroupInfo:
      if ((vm = vmOf(c.args[2].data)) == nullptr || !vm->hasGroupInfo)
        return fail(c, KIQ_NOT_FOUND);
      std::memset(dst, 0, size);
      ByteOrder::LE::put32(dst, 0, vm->vmId);
      break;
    case kDisplayName:
      if ((vm = vmOf(c.args[2].data)) == nullptr) return fail(c, KIQ_NOT_FOUND);
      std::memset(dst, 0, size);
      // At most size - 1 bytes land on the zeros, so a long name is cut and still ends in a NUL.
      std::memcpy(dst, vm->name.c_str(), std::min<size_t>(vm->name.size(), size - 1));
      break;
    case kCartel:
      if ((vm = vmOf(c.args[2].data)) == nullptr || !vm->hasCartelId) return fail(c, KIQ_NOT_FOUND);
      ByteOrder::LE::put32(dst, 0, static_cast<uint32_t>(vm->cartelId));
      break;
    case kVcpuState: {
      std::vector<Arg> args;
      // The parameters are the VM id and a vCPU index below vcpus: with 2 vCPUs, 0 and 1 pass.
      if ((vm = vmOf(c.args[2].data)) == nullptr || !parseArgs(c.args[2].data, &args) ||
          args.size() != 2 || !args[1].isInt || args[1].value >= vm->vcpus)
        return fail(c, KIQ_NOT_FOUND);
      ByteOrder::LE::put32(dst, 0, 1);  // running
      break;
    }
    default:
      return fail(c, KIQ_NOT_FOUND);
  }
  if (asBlob) ByteOrder::LE::put32(out.data(), 4, size);
}

// 0x4AD: node, module, parameters, checksum low and high, parameter size,
// result list, result list size.
void SysInfoTree::list(HvCall& c) const {
  using K = HvArg::Kind;
  if (!shapeIs(c, {K::Value, K::Value, K::In, K::Value, K::Value, K::Value, K::InOut, K::Value}))
    return fail(c, KIQ_BAD_ARGUMENT);
  const uint32_t node = compiledIdOf(static_cast<uint32_t>(c.args[0].value));
  const uint64_t checksum = (c.args[4].value << 32) | (c.args[3].value & 0xFFFFFFFFu);
  if (c.args[1].value != 0) return fail(c, KIQ_NOT_FOUND);
  if (node >= kiqMaxNodes || checksum != KiqNode_Checksum(node)) return fail(c, KIQ_IFACE_MISMATCH);
  std::vector<uint8_t>& block = c.args[6].data;
  if (block.size() < kHeader) return fail(c, KIQ_BAD_ARGUMENT);
  uint8_t* b = block.data();
  const uint64_t capacity = ByteOrder::LE::get32(b, 16);
  // Computed in 64 bits so a large capacity cannot wrap. Capacity 3 gives 64 + 120 = 184, which
  // the caller must state exactly at offset 20; the block itself may be longer.
  const uint64_t entriesSize = kHeader + kEntry * capacity;
  if (ByteOrder::LE::get32(b, 20) != entriesSize || entriesSize > block.size())
    return fail(c, KIQ_BAD_ARGUMENT);

  std::vector<uint64_t> instances;
  if (node == kVm) {
    for (const SysInfoVm& vm : vms_) instances.push_back(vm.vmId);
  } else if (node == kVcpu) {
    const SysInfoVm* vm = vmOf(c.args[2].data);
    if (vm == nullptr) return fail(c, KIQ_NOT_FOUND);
    for (uint32_t i = 0; i < vm->vcpus; ++i) instances.push_back(i);
  } else {
    return fail(c, KIQ_NOT_FOUND);
  }
  // With 5 instances and room for 3, offset 12 gets 5 and no entry is written, so the caller can
  // retry with enough room. An override skips this refusal, and the loop's capacity test then
  // keeps the writes inside the block.
  if (instances.size() > capacity && !listedCountOverride) {
    ByteOrder::LE::put32(b, 12, static_cast<uint32_t>(instances.size()));
    return fail(c, KIQ_LIST_TOO_SMALL);
  }
  for (size_t i = 0; i < instances.size() && i < capacity; ++i) {
    uint8_t* e = b + kHeader + kEntry * i;
    std::memset(e, 0, kEntry);
    ByteOrder::LE::put64(e, 4, instances[i]);
  }
  // The override changes the listed count at offset 8; offset 12 still gets the real number.
  const uint32_t listed = listedCountOverride ? static_cast<uint32_t>(*listedCountOverride)
                                              : static_cast<uint32_t>(instances.size());
  ByteOrder::LE::put32(b, 8, listed);
  ByteOrder::LE::put32(b, 12, static_cast<uint32_t>(instances.size()));
  ByteOrder::LE::put32(b, 24, 0);
}

}  // namespace Sim
