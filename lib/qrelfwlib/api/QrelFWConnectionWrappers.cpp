// FW_* calls over the connection commands.
#include <cstring>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdClearAllConnection.h"
#include "kernel/QrelFWCmdGetConnectionCount.h"
#include "kernel/QrelFWCmdGetConnectionStat.h"
#include "kernel/QrelFWCmdSetAllConnection.h"
#include "kernel/QrelFWCmdSetConnectionByFilter.h"
#include "kernel/QrelFWCmdSetConnectionByList.h"
#include "qrelfw/FWConnections.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
namespace Op = OperationCatalogue;

namespace {

// Makes the reply reader for the calls that return a single word. Pointer and offset are captured
// by value because the reader outlives this function's parameters. Building it dereferences
// nothing, so a wrapper can form it from an out pointer that its own check has yet to test.
auto wordAt(uint32_t* out, size_t offset) {
  return [out, offset](const uint8_t* reply) { *out = ByteOrder::LE::get32(reply, offset); };
}

}  // namespace

// The three lambdas passed here are the pattern for the whole group: one tests the caller's
// arguments, one builds the command, and one copies the answer out of the reply. The unnamed
// uint32_t takes no part in the request.
FWStatus_t FW_GetConnectionCount(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t,
                                 uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetConnectionCount", lib, param, [&] { return count != nullptr; },
      [&] { return new CQrelFWCmdGetConnectionCount(port); },
      wordAt(count, Op::GetConnectionCount::kCount));
}

// Both pointers belong to the argument check: the filter feeds the command's constructor, and
// result is written by the reader.
FWStatus_t FW_SetConnectionByFilter(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    const FWConnectionFilter_t* filter, uint32_t* result) {
  return RunCommandWrapper(
      "FW_SetConnectionByFilter", lib, param,
      [&] { return filter != nullptr && result != nullptr; },
      [&] { return new CQrelFWCmdSetConnectionByFilter(port, filter); },
      wordAt(result, Op::SetConnectionByFilter::kResult));
}

// A count of 0 fails the check even when conns is not null, so an empty list is an argument error
// and not a request that does nothing. conns has to hold count entries.
FWStatus_t FW_SetConnectionByList(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t count,
                                  const FWConnection_t* conns, uint32_t* result) {
  return RunCommandWrapper(
      "FW_SetConnectionByList", lib, param,
      [&] { return conns != nullptr && count != 0 && result != nullptr; },
      [&] { return new CQrelFWCmdSetConnectionByList(port, count, conns); },
      wordAt(result, Op::SetConnectionByList::kResult));
}

// The command takes neither filter nor list, which leaves the result pointer as the only argument
// to test.
FWStatus_t FW_SetAllConnection(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* result) {
  return RunCommandWrapper(
      "FW_SetAllConnection", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdSetAllConnection(port); },
      wordAt(result, Op::SetAllConnection::kResult));
}

FWStatus_t FW_ClearAllConnection(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                 uint32_t* cleared) {
  return RunCommandWrapper(
      "FW_ClearAllConnection", lib, param, [&] { return cleared != nullptr; },
      [&] { return new CQrelFWCmdClearAllConnection(port); },
      wordAt(cleared, Op::ClearAllConnection::kCleared));
}

// max serves twice: it goes into the request and it bounds the copy, so out needs room for max
// records. start is handed to the command unchanged, after a fixed 0 that callers cannot set. The
// reader captures by reference and is therefore valid only until this function returns.
FWStatus_t FW_GetConnectionStat(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t max,
                                uint64_t start, FWConnectionStat_t* out, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetConnectionStat", lib, param,
      [&] { return out != nullptr && max != 0 && count != nullptr; },
      [&] { return new CQrelFWCmdGetConnectionStat(port, 0, max, start); },
      [&](const uint8_t* reply) {
        // Never more than the caller has room for, whatever the reply says.
        const uint32_t n = CmdBody::returned(reply, Op::GetConnectionStat::kReturned, max);
        // Records are copied byte for byte, so FWConnectionStat_t has to keep the layout and size
        // of a reply entry. Widening n first makes the product a size_t. With n at 0 nothing is
        // copied and *count becomes 0.
        std::memcpy(out, reply + Op::GetConnectionStat::kRecords,
                    static_cast<size_t>(n) * Op::GetConnectionStat::kEntrySize);
        *count = n;
      });
}
