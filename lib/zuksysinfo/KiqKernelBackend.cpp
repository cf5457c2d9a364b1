// The kernel backend: every call is a hypervisor system call through the
// platform seam.
#include <cstring>

#include "KiqBackend.h"
#include "KiqBlockAccess.h"
#include "KiqInterfaceCheck.h"
#include "KiqSyscalls.h"
#include "misc/Panic.h"
#include "zuksysinfo/Kiq.h"

using namespace KiqLayout;
using namespace KiqBlock;

namespace {

// Turns backend operations into KiqSys calls, the node operations addressed by a target that
// carries the node's id, module, checksum and argument list. Data, set, list and moduleId calls
// pass the kernel's status through reportFailure, which calls FailureHook on anything but KIQ_OK
// and returns the status unchanged; the other module queries and version return theirs without the
// hook. Blob answers are settled and list answers validated first, so the hook acts on the final
// status. One static backend object serves the process.
KIQ_Status reportFailure(KIQ_Status st) {
  if (st != KIQ_OK) FailureHook();
  return st;
}

// The target holds the list's own block pointer, not a copy, so the list must outlive the call. A
// node outside the compiled table travels with checksum 0, and a null list as a null block of size
// 0.
KiqSys::NodeTarget targetOf(const KiqNodeArgs& a) {
  return KiqSys::NodeTarget{a.node, a.module, KiqNode_Checksum(a.node), KiqParam_Block(a.list),
                            KiqParam_UsedSize(a.list)};
}

class KernelBackend final : public KiqBackend {
 public:
  KIQ_Status get(const KiqNodeArgs& a, void* out, uint32_t outLen) override {
    return reportFailure(KiqSys::getData(targetOf(a), KiqSys::kOpGet, out, outLen));
  }

  KIQ_Status getBlob(const KiqNodeArgs& a, KiqBlob* blob) override {
    // Taken before the kernel writes to the blob, and 8 bytes less than its size: a blob of size
    // 72 gives 64.
    const uint32_t capacity = KiqBlob_Size(blob) - 8;
    KIQ_Status st =
        KiqSys::getData(targetOf(a), KiqSys::kOpGetBlob, KiqBlob_Raw(blob), KiqBlob_Size(blob));
    return reportFailure(settleBlob(blob, capacity, st));
  }

  KIQ_Status call(const KiqNodeArgs& a, uint32_t arg) override {
    return reportFailure(KiqSys::nodeCall(targetOf(a), arg));
  }

  KIQ_Status setList(const KiqNodeArgs& a, KiqParamHandle input, void* out,
                     uint32_t outLen) override {
    // The input travels packed; none is an empty plain list.
    KiqParamHandle temp = nullptr;
    if (input == nullptr)
      temp = KiqParam_New(kListPlain, 0);
    else if (!KiqParam_IsPacked(input))
      temp = KiqParam_Copy(input, 0);
    // A null temp is normal for a packed input, which is sent as it is. In the other two cases it
    // means the list could not be made, and the call ends before reaching the kernel or the
    // failure hook.
    if ((input == nullptr || !KiqParam_IsPacked(input)) && temp == nullptr) return KIQ_NO_MEMORY;
    KiqParamHandle in = temp != nullptr ? temp : input;
    KIQ_Status st = KiqSys::set(targetOf(a), KiqSys::kOpSetList, KiqParam_Block(in),
                                KiqParam_UsedSize(in), out, outLen);
    // Freed only after the call, because the kernel reads its block. The caller's own input is not
    // destroyed.
    if (temp != nullptr) KiqParam_Destroy(temp);
    return reportFailure(st);
  }

  KIQ_Status setValue(const KiqNodeArgs& a, const uint64_t* value, uint32_t valueLen, void* out,
                      uint32_t outLen) override {
    // The kernel answers a set of a value into the caller's buffer.
    if (out == nullptr) return KIQ_BAD_ARGUMENT;
    return reportFailure(
        KiqSys::set(targetOf(a), KiqSys::kOpSetValue, value, valueLen, out, outLen));
  }

  KIQ_Status setBlob(const KiqNodeArgs& a, KiqBlob* in, KiqBlob* out) override {
    // Without an output blob the kernel gets null and 0, and the status is not settled.
    const uint32_t outCapacity = out ? KiqBlob_Size(out) - 8 : 0;
    KIQ_Status st = KiqSys::set(targetOf(a), KiqSys::kOpSetBlob, KiqBlob_Raw(in), KiqBlob_Size(in),
                                out ? KiqBlob_Raw(out) : nullptr, out ? KiqBlob_Size(out) : 0);
    if (out != nullptr) st = settleBlob(out, outCapacity, st);
    return reportFailure(st);
  }

  KIQ_Status list(const KiqNodeArgs& a, KiqParamHandle out) override;

  KIQ_Status moduleId(const char* name, uint32_t* id) override {
    return reportFailure(KiqSys::moduleId(name, id));
  }

  KIQ_Status moduleNodeRecord(uint32_t node, uint32_t module, uint8_t* record, char* name,
                              uint32_t nameLen) override {
    return KiqSys::moduleNodeRecord(node, module, record, name, nameLen);
  }

  KIQ_Status moduleFirstNode(uint32_t module, uint32_t* first) override {
    return KiqSys::moduleFirstNode(module, first);
  }

  KIQ_Status moduleType(uint32_t node, uint32_t module, int which,
                        const KiqTypeDef** type) override {
    uint8_t record[kKiqNodeRecordSize] = {};
    char name[kKiqNameBufferSize] = {};
    // The name is fetched only because the call fills one; the type is worked out from the record
    // alone.
    KIQ_Status st = KiqSys::moduleNodeRecord(node, module, record, name, sizeof name);
    if (st != KIQ_OK) return st;
    return KiqType_FetchForRecord(record, module, which, type);
  }

  bool isValidNode(uint32_t node, uint32_t module) override {
    // Compiled ids are decided without a kernel call. For module nodes a failed count becomes 0,
    // which makes them invalid; with a count of 4, the base plus 3 is the last valid id.
    if (node < kKiqModuleNodeBase) return node < kiqMaxNodes;
    uint32_t count = 0;
    if (KiqSys::moduleNodeCount(module, &count) != KIQ_OK) count = 0;
    return KiqNode_Index(node) < count;
  }

  KIQ_Status version(char* buf, uint32_t len) override {
    Kiq_CheckSyscallInterface(true, nullptr, 0);
    KIQ_Status st = KiqSys::defsVersion(KIQ_DefsMD5Sum, buf, len);
    // Whatever the kernel wrote, the text ends inside the buffer.
    if (len > 0) buf[len - 1] = '\0';
    // Remapping is switched on for this backend, yet the failed status still goes back to the
    // caller.
    if (st != KIQ_OK) KiqRemap_Enable(*this);
    return st;
  }
};

// The kernel answers a list call by rewriting the list block in place.  Its
// answer is accepted only when the block still has the shape the client made
// and every entry stays inside it; otherwise the list is emptied again.
KIQ_Status KernelBackend::list(const KiqNodeArgs& a, KiqParamHandle out) {
  emptyList(out);
  uint8_t* b = out->block;
  // The shape is read before the call, since the kernel writes to this same block.
  const uint32_t type = get32(b, kType);
  const uint8_t flags = get8(b, kFlags);
  const uint32_t capacity = get32(b, kCapacity);
  const uint32_t inlineCap = get32(b, kInlineCapacity);
  const uint32_t entriesSize = get32(b, kEntriesSize);
  KIQ_Status st = KiqSys::list(targetOf(a), b, entriesSize + inlineCap);
  put32(b, kType, type);
  put8(b, kFlags, flags);
  if (st == KIQ_OK && KiqParam_ValidateReply(out, capacity, inlineCap) != KIQ_OK)
    st = KIQ_BAD_ARGUMENT;
  if (st != KIQ_OK) {
    // Kept aside because the reset below must not lose it: on KIQ_LIST_TOO_SMALL the caller still
    // gets the instance count from the answer.
    const uint32_t instances = get32(b, kInstances);
    // The sizes are those read before the call, so a changed size in the answer cannot stretch the
    // wipe past the entries.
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

}  // namespace

KiqBackend& KiqBackend_Kernel() {
  static KernelBackend backend;
  return backend;
}
