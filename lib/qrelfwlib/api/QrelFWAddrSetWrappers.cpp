// FW_* calls over the address-set commands.
#include <cstring>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdClearAddrSet.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWCmdDestroyAllAddrSet.h"
#include "kernel/QrelFWCmdGetAddrSetCount.h"
#include "kernel/QrelFWCmdGetAddrSetList.h"
#include "kernel/QrelFWCmdGetAddrSetSize.h"
#include "kernel/QrelFWCmdGetAddrSetStatList.h"
#include "kernel/QrelFWCmdGetAddrValidOfAddrSet.h"
#include "kernel/QrelFWCmdGetAddressOfAddrSet.h"
#include "kernel/QrelFWCmdGetAddressStatOfAddrSet.h"
#include "kernel/QrelFWCmdGetSharedAddrSet.h"
#include "qrelfw/FWAddrSets.h"
#include "support/QrelFWException.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
namespace Op = OperationCatalogue;

namespace {

// A u32 of the reply into *out.
auto wordAt(uint32_t* out, size_t offset) {
  // The pointer and the offset are captured by value because wordAt has returned by the time the
  // reply is read; references to its parameters would dangle.
  return [out, offset](const uint8_t* reply) { *out = ByteOrder::LE::get32(reply, offset); };
}

// The entries an operation's reply returns (at most max) into the caller's
// array, and their number into *count.
template <typename Body>
auto entriesAt(void* out, uint32_t* count, uint32_t max) {
  return [=](const uint8_t* reply) {
    // max is passed along so that n stays within the caller's array; the copy and *count both rest
    // on n.
    const uint32_t n = CmdBody::returned(reply, Body::kReturned, max);
    // Entries are copied as raw bytes without converting fields, so the caller's record type must
    // match the wire entry in layout and size. With n = 3 and an entry size of 16, for instance,
    // 48 bytes are written and elements from index 3 on keep what they held.
    std::memcpy(out, reply + Body::kEntries, static_cast<size_t>(n) * Body::kEntrySize);
    *count = n;
  };
}

}  // namespace

// Builds an address list from the caller's records and hands it to the create command. Only a null
// addrs is refused up front; count is checked inside the make step, where an exception becomes the
// returned status. Nothing is copied back.
FWStatus_t FW_CreateAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                            FWAddrSetType_t type, uint32_t count, const FWAddress_t* addrs) {
  return RunCommandWrapper(
      "FW_CreateAddrSet", lib, param, [&] { return addrs != nullptr; },
      [&] {
        // The message's limit comes before the records it counts are read.
        if (!CmdBody::fits(count, Op::CreateAddrSet::kEntrySize, Op::CreateAddrSet::kAddresses))
          throw CIntegerOverflowException("number of addresses", static_cast<int>(count));
        // Lists read from records keep their IPv6 mark, so the request says so.
        std::unique_ptr<CQrelFWAddressList> list(
            CQrelFWAddressList::newAddressList(type, id, addrs, count));
        if (!list) throw COutOfMemoryException(static_cast<int>(sizeof(CQrelFWAddressList)));
        // The command is built from a borrowed pointer while the unique_ptr still owns the list,
        // so a throw from new or from the constructor frees the list. Releasing it earlier would
        // leak it in that case.
        auto* cmd = new CQrelFWCmdCreateAddrSet(port, id, type, list.get());
        // Without this line the list would be destroyed at the end of the lambda, under the
        // command just built on it.
        list.release();
        return cmd;
      },
      NoCopyOut);
}

// *count is written only when the command ends with 0; on another status it keeps the caller's old
// value. The other calls here that return data through a pointer work the same way.
FWStatus_t FW_GetAddrSetCount(FWLibHandle_t lib, pyx_port_t* port, void* param,
                              FWAddrSetType_t type, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddrSetCount", lib, param, [&] { return count != nullptr; },
      [&] { return new CQrelFWCmdGetAddrSetCount(port, type); },
      wordAt(count, Op::GetAddrSetCount::kCount));
}

// max has two jobs: it goes into the request and it bounds the copy. names is untyped, so the
// caller must provide room for max entries of Op::GetAddrSetList::kEntrySize bytes each.
FWStatus_t FW_GetAddrSetList(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetType_t type,
                             uint32_t max, uint32_t start, void* names, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddrSetList", lib, param,
      [&] { return max != 0 && names != nullptr && count != nullptr; },
      [&] { return new CQrelFWCmdGetAddrSetList(port, type, max, start); },
      entriesAt<Op::GetAddrSetList>(names, count, max));
}

// The return value and *result are separate answers: the first is the status of running the
// command, the second a word taken from its reply. A caller has to look at both.
FWStatus_t FW_DestroyAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                             uint32_t* result) {
  return RunCommandWrapper(
      "FW_DestroyAddrSet", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdDestroyAddrSet(port, id); },
      wordAt(result, Op::DestroyAddrSet::kResult));
}

FWStatus_t FW_DestroyAllAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                uint32_t* result) {
  return RunCommandWrapper(
      "FW_DestroyAllAddrSet", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdDestroyAllAddrSet(port); },
      wordAt(result, Op::DestroyAllAddrSet::kResult));
}

FWStatus_t FW_ClearAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                           uint32_t* result) {
  return RunCommandWrapper(
      "FW_ClearAddrSet", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdClearAddrSet(port, id); },
      wordAt(result, Op::ClearAddrSet::kResult));
}

FWStatus_t FW_GetAddrSetSize(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                             uint32_t* size) {
  return RunCommandWrapper(
      "FW_GetAddrSetSize", lib, param, [&] { return size != nullptr; },
      [&] { return new CQrelFWCmdGetAddrSetSize(port, id); },
      wordAt(size, Op::GetAddrSetSize::kMembers));
}

FWStatus_t FW_GetAddressOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                  FWAddrSetID_t id, uint32_t max, uint32_t start,
                                  FWAddress_t* addrs, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddressOfAddrSet", lib, param,
      [&] { return addrs != nullptr && max != 0 && count != nullptr; },
      [&] { return new CQrelFWCmdGetAddressOfAddrSet(port, id, max, start); },
      entriesAt<Op::GetAddressOfAddrSet>(addrs, count, max));
}

FWStatus_t FW_GetAddrValidOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    FWAddrSetID_t id, uint32_t max, uint32_t start,
                                    FWAddrValid_t* out, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddrValidOfAddrSet", lib, param,
      [&] { return out != nullptr && max != 0 && count != nullptr; },
      [&] { return new CQrelFWCmdGetAddrValidOfAddrSet(port, id, max, start); },
      entriesAt<Op::GetAddrValidOfAddrSet>(out, count, max));
}

// clear sits between max and start, here and in the constructor call. All three are uint32_t, so a
// swapped pair would compile and send wrong values.
FWStatus_t FW_GetAddressStatOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                      FWAddrSetID_t id, uint32_t max, uint32_t clear,
                                      uint32_t start, FWAddressStat_t* out, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddressStatOfAddrSet", lib, param,
      [&] { return out != nullptr && max != 0 && count != nullptr; },
      [&] { return new CQrelFWCmdGetAddressStatOfAddrSet(port, id, max, clear, start); },
      entriesAt<Op::GetAddressStatOfAddrSet>(out, count, max));
}

// Unlike the other list calls here, this one takes no start, so there is no parameter to ask for a
// later part of the list.
FWStatus_t FW_GetAddrSetStatList(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                 FWAddrSetType_t type, uint32_t max, uint32_t clear,
                                 FWAddrSetStat_t* out, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetAddrSetStatList", lib, param,
      [&] { return max != 0 && out != nullptr && count != nullptr; },
      [&] { return new CQrelFWCmdGetAddrSetStatList(port, type, max, clear); },
      entriesAt<Op::GetAddrSetStatList>(out, count, max));
}

// Only bit 0 of the reply byte counts, so *on becomes 0 or 1: a byte of 3 gives 1, a byte of 2
// gives 0.
FWStatus_t FW_GetSharedAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* on) {
  return RunCommandWrapper(
      "FW_GetSharedAddrSet", lib, param, [&] { return on != nullptr; },
      [&] { return new CQrelFWCmdGetSharedAddrSet(port); },
      [&](const uint8_t* reply) {
        *on = ByteOrder::LE::get8(reply, Op::GetSharedAddrSet::kOn) & 1u;
      });
}
