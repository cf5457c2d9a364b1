/*
 * Frames a command into a message, sends it and sorts out the result. eval takes a block from the
 * handle, toMessage fills in the subclass's body and then the header, and the kernel's status is
 * read back from that same block. On success the block stays out and parseReply reads the body in
 * place; on a failure after the block is taken, it goes back before eval returns.
 */
#include "kernel/QrelFWCmd.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdHeader.h"
#include "kernel/QrelFWLibHandle.h"
#include "kernel/QrelFWMsgBuf.h"
#include "locks/LockException.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWReentry.h"
#include "support/QrelFWStatusText.h"
#include "support/QrelFWUtilUuid.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

namespace {

constexpr int kAttempts = 3;

void sleepSeconds(unsigned seconds) {
  ::sleep(seconds);
}

// One pause serves the whole process; it is atomic because setRetryPause may swap it while another
// thread is in eval.
std::atomic<CQrelFWCmd::RetryPause> g_retryPause{sleepSeconds};

}  // namespace

const char* FWOpcodeName(uint32_t opcode) {
  return OperationCatalogue::Name(opcode);
}

void CQrelFWCmd::setRetryPause(RetryPause pause) {
  g_retryPause = pause ? pause : sleepSeconds;
}

CQrelFWCmd::CQrelFWCmd(const pyx_port_t* port) {
  mPort.clear();
  mInitPort.clear();
  if (port) std::memcpy(mInitPort.raw, port->raw, pyx_port_t::kSize);
  if (LogLevel(FW_LOG_CMD) > 1) {
    if (port && port->isGiven())
      Log(LOG_DEBUG, "[DEBUG(%s)] cmd initial pyxport: [type %d, %s:%d]\n", LogName(FW_LOG_CMD),
          static_cast<int>(port->type()), port->id().c_str(), static_cast<int>(port->index()));
    else
      Log(LOG_DEBUG, "[DEBUG(%s)] cmd initial pyxport: none\n", LogName(FW_LOG_CMD));
  }
  setPort(port, true);
}

// The choice looks at mInitPort, the construction port, and not at the current mPort: a command
// built without a typed port takes each non-null port it is given. The answer tells whether mPort
// is given now, not whether this call changed it.
bool CQrelFWCmd::setPort(const pyx_port_t* port, bool force) {
  if (port != nullptr && (force || !mInitPort.isGiven()))
    std::memcpy(mPort.raw, port->raw, pyx_port_t::kSize);
  return mPort.isGiven();
}

void CQrelFWCmd::parseReply(void* /*reply*/, uint32_t /*size*/) {}

// The size test comes first because the body's room is an unsigned subtraction that would wrap on
// a shorter buffer. The body is written before the header, which needs its length; when writeBody
// refuses, the header is left untouched.
bool CQrelFWCmd::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (buf == nullptr || size < FWCmdHeader_t::kSize) return false;
  uint8_t* header = static_cast<uint8_t*>(buf);
  uint32_t bodyLength = 0;
  if (!writeBody(header + FWCmdHeader_t::kSize, size - FWCmdHeader_t::kSize, &bodyLength, 0))
    return false;
  ByteOrder::LE::put32(header, FWCmdHeader_t::kBodyLength, bodyLength);
  ByteOrder::LE::put16(header, FWCmdHeader_t::kOpcode, static_cast<uint16_t>(getOpcode()));
  ByteOrder::LE::put32(header, FWCmdHeader_t::kStatus, 0);
  if (written) *written = bodyLength + FWCmdHeader_t::kSize;
  return true;
}

bool CQrelFWCmd::releaseReply(FWLibHandle_t lib, void* reply) {
  if (lib == nullptr || reply == nullptr) return false;
  try {
    // The caller holds the body's address but the handle lent the whole block, so step back over
    // the command header; the pointer must be the one eval gave out.
    return lib->releaseBuffer(static_cast<uint8_t*>(reply) - FWCmdHeader_t::kSize) == FW_STATUS_OK;
  } catch (...) {
    // Called on clean-up paths: a yes/no answer, never a throw.
    return false;
  }
}

// With the word "of", a vNIC port gives " of vnic " and its id. Any type but the two below throws,
// so kind is set once the switch is passed.
std::string CQrelFWCmd::portToString(const char* word) const {
  if (!mPort.isGiven()) return std::string();
  char text[128];
  const char* kind = nullptr;
  switch (mPort.type()) {
    case pyx_port_t::kVnic:
      kind = " vnic ";
      vnicport2string(&mPort, text, sizeof text);
      break;
    case pyx_port_t::kSwitchPort:
      kind = " pyxport ";
      pyxport2string(&mPort, text, sizeof text);
      break;
    default:
      throw CUnsupportedException("unsupported pyxport type ", static_cast<int>(mPort.type()));
  }
  std::string out;
  if (word) {
    out += ' ';
    out += word;
  }
  out += kind;
  out += text;
  return out;
}

FWStatus_t CQrelFWCmd::eval(FWLibHandle_t lib, void** reply, uint32_t* replySize, uint32_t param) {
  if (reply == nullptr || replySize == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *reply = nullptr;
  *replySize = 0;
  if (lib == nullptr) return FW_STATUS_INVALID_LIB_HANDLE;
  const uint32_t opcode = getOpcode();
  void* block = nullptr;
  try {
    const uint32_t size = getMsgSize();
    // The whole message must stay within 32 bits once both headers are added.
    if (size > UINT32_MAX - FWCmdHeader_t::kSize - FWMsgHeader_t::kSize)
      return FW_STATUS_OUT_OF_MEMORY;
    const uint32_t blockSize = size + FWCmdHeader_t::kSize;
    FWStatus_t status = lib->getBuffer(&block, blockSize);
    if (status != FW_STATUS_OK) return status;

    if (LogLevel(FW_LOG_CMD) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] command %s [agent %s, type %d, uuid %s, idx %d]\n",
          LogName(FW_LOG_CMD), FWOpcodeName(opcode), mPort.agent().c_str(),
          static_cast<int>(mPort.type()), mPort.id().c_str(), static_cast<int>(mPort.index()));

    uint32_t written = 0;
    if (!toMessage(block, blockSize, &written)) {
      lib->releaseBuffer(block);
      return FW_STATUS_BUFFER_TOO_SMALL;
    }

    uint8_t* header = static_cast<uint8_t*>(block);
    for (int attempt = 1;; ++attempt) {
      // Two statuses in turn: send's own ends the loop when the message did not go through; only
      // when it is OK is the kernel's status read from the header.
      status = lib->send(block, blockSize, mPort.isGiven() ? &mPort : nullptr, param);
      if (status != FW_STATUS_OK) break;
      status = ByteOrder::LE::get32(header, FWCmdHeader_t::kStatus);
      if (status == FW_STATUS_OK) {
        *reply = header + FWCmdHeader_t::kSize;
        *replySize = size;
        // The block is still held here: if parseReply throws, the handlers below release it and
        // clear the reply set above.
        parseReply(*reply, size);
        return FW_STATUS_OK;
      }
      Log(LOG_WARNING, "[WARN] failed to execute command %s: %s\n\n", FWOpcodeName(opcode),
          StatusText(status));
      if (status != FW_STATUS_BAD_STATE) break;
      g_retryPause.load()(1);
      if (attempt == kAttempts) break;
    }
    lib->releaseBuffer(block);
    return status;
  } catch (const CQrelFWException& e) {
    // The block is released and the reply cleared before the status goes up.
    Log(LOG_WARNING, "[WARN] %s\n", e.what());
    // Null when the throw came before a block was taken, as from getMsgSize.
    if (block) lib->releaseBuffer(block);
    *reply = nullptr;
    *replySize = 0;
    return e.getCode();
  } catch (const Locks::ReentryException&) {
    // The printing hook called back into a command that prints.
    if (block) lib->releaseBuffer(block);
    *reply = nullptr;
    *replySize = 0;
    return RefuseReentry(nullptr);
  } catch (...) {
    if (block) lib->releaseBuffer(block);
    *reply = nullptr;
    *replySize = 0;
    return FW_STATUS_UNKNOWN_ERROR;
  }
}

}  // namespace QrelFirewall
