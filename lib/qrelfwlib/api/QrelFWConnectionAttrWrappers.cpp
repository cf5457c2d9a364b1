// FW_* calls over the connection-attribute command, whose object is the
// caller's handle from creation to release.
#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdSetConnectionAttr.h"
#include "qrelfw/FWConnections.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;

namespace {

// Inclusive limit: an op of 7 is passed on to the command, while 8 is answered with
// FW_STATUS_INVALID_ARGUMENT before the command is touched.
constexpr int kMaxAttrOp = 7;
// Exclusive limit, unlike kMaxAttrOp: a text of 127 is accepted and one of 128 is refused.
constexpr uint16_t kMaxAttrTextLength = 128;

// The cast is unchecked, so the handle has to be one that FW_CreateConnectionAttr stored and that
// has not been released since.
CQrelFWCmdSetConnectionAttr* command(void* handle) {
  return static_cast<CQrelFWCmdSetConnectionAttr*>(handle);
}

}  // namespace

// On success the caller owns the new command: it adds attributes, sends it with
// FW_SetConnectionAttr and ends with FW_ReleaseConnectionAttr. If construction throws, the
// exception becomes a status and *handle keeps its former value.
FWStatus_t FW_CreateConnectionAttr(FWLibHandle_t lib, pyx_port_t* port, uint32_t word,
                                   const FWConnection_t* conn, void** handle) {
  return RunEntryPoint("FW_CreateConnectionAttr", lib, [&]() -> FWStatus_t {
    if (conn == nullptr || handle == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    *handle = new CQrelFWCmdSetConnectionAttr(port, conn, word);
    return FW_STATUS_OK;
  });
}

FWStatus_t FW_AddAttrUINT64(void* handle, uint32_t id, int op, uint64_t value) {
  return RunPlainEntryPoint("FW_AddAttrUINT64", [&]() -> FWStatus_t {
    if (handle == nullptr || op > kMaxAttrOp) return FW_STATUS_INVALID_ARGUMENT;
    command(handle)->addAttrUINT64(id, static_cast<uint32_t>(op), value);
    return FW_STATUS_OK;
  });
}

FWStatus_t FW_AddAttrINT64(void* handle, uint32_t id, int op, int64_t value) {
  return RunPlainEntryPoint("FW_AddAttrINT64", [&]() -> FWStatus_t {
    if (handle == nullptr || op > kMaxAttrOp) return FW_STATUS_INVALID_ARGUMENT;
    command(handle)->addAttrINT64(id, static_cast<uint32_t>(op), value);
    return FW_STATUS_OK;
  });
}

FWStatus_t FW_AddAttrSTR(void* handle, uint32_t id, const char* value, uint16_t length) {
  return RunPlainEntryPoint("FW_AddAttrSTR", [&]() -> FWStatus_t {
    if (handle == nullptr || value == nullptr || length >= kMaxAttrTextLength)
      return FW_STATUS_INVALID_ARGUMENT;
    command(handle)->addAttrSTR(id, value, length);
    return FW_STATUS_OK;
  });
}

// Sends the command built up by the FW_AddAttr* calls. The port is unnamed because the command
// received its own at creation. The command is not deleted here, so the caller still has to
// release it, whether the call succeeds or fails.
FWStatus_t FW_SetConnectionAttr(FWLibHandle_t lib, pyx_port_t*, void* param, void* handle,
                                uint32_t* result) {
  return RunEntryPoint("FW_SetConnectionAttr", lib, [&]() -> FWStatus_t {
    if (handle == nullptr || result == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    // Tested after the pointers, so a null handle gets FW_STATUS_INVALID_ARGUMENT even while
    // printing is running, and before eval, so a refused call sends nothing.
    if (PrettyPrintingRunning()) return RefuseReentry("FW_SetConnectionAttr");
    CQrelFWCmdSetConnectionAttr* cmd = command(handle);
    void* reply = nullptr;
    uint32_t size = 0;
    const FWStatus_t status = cmd->eval(lib, &reply, &size, RequestParam(param));
    // A failed eval leaves *result as it was.
    if (status != FW_STATUS_OK) return status;
    *result = ByteOrder::LE::get32(reply, OperationCatalogue::SetConnectionAttr::kResult);
    // The result word is read out of the reply first, because the reply must not be used once it
    // has been released.
    cmd->releaseReply(lib, reply);
    return FW_STATUS_OK;
  });
}

// The handle dangles after this. Passing it to another call, or releasing it twice, is undefined
// behaviour, since only null can be recognised here.
FWStatus_t FW_ReleaseConnectionAttr(void* handle) {
  return RunPlainEntryPoint("FW_ReleaseConnectionAttr", [&]() -> FWStatus_t {
    if (handle == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    delete command(handle);
    return FW_STATUS_OK;
  });
}
