/*
 * Exchanges one framed message with a peer over a stream socket. A request is first checked
 * against its own headers, then sent with the lengths its opcode calls for, and the answer is read
 * over the same block. Constructors throw on socket errors, while request reports them as a
 * status. After a failed exchange the socket is dropped and the channel stays unusable.
 */
#include "kernel/QrelFWIOChannelSocket.h"

#include <atomic>
#include <stdexcept>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdHeader.h"
#include "kernel/QrelFWMsgBuf.h"
#include "kernel/QrelFWSocketFactory.h"
#include "sockets/SocketException.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kHeaders = FWMsgHeader_t::kSize + FWCmdHeader_t::kSize;
constexpr uint32_t kDefaultTimeoutMs = 30000;

// Shared by all socket channels and atomic, so it can be set from another thread. A channel
// applies the value when it is constructed; a later change does not reach sockets already set up.
std::atomic<uint32_t> g_replyTimeoutMs{kDefaultTimeoutMs};

}  // namespace

uint32_t CQrelFWIOChannelSocket::requestSize(uint32_t opcode) {
  return OperationCatalogue::RequestSize(opcode);
}

void CQrelFWIOChannelSocket::setReplyTimeout(uint32_t milliseconds) {
  g_replyTimeoutMs = milliseconds;
}

uint32_t CQrelFWIOChannelSocket::replyTimeout() {
  return g_replyTimeoutMs;
}

CQrelFWIOChannelSocket::CQrelFWIOChannelSocket(int kind, const char* node, const char* service) {
  try {
    mSocket.reset(Sockets::newSocket(kind, node, service));
    mSocket->setTimeouts(g_replyTimeoutMs);
  } catch (const Sockets::SocketException& e) {
    // Foreign socket errors become the library's own family.
    drop();
    throw CSocketException(e.what());
  } catch (const std::invalid_argument& e) {
    drop();
    throw CSocketException(e.what());
  }
}

// Takes the socket over. Null is accepted: a well-formed request then returns
// FW_STATUS_SOCKET_ERROR.
CQrelFWIOChannelSocket::CQrelFWIOChannelSocket(Sockets::Socket* socket) : mSocket(socket) {
  try {
    if (mSocket) mSocket->setTimeouts(g_replyTimeoutMs);
  } catch (const Sockets::SocketException& e) {
    // Foreign socket errors become the library's own family.
    drop();
    throw CSocketException(e.what());
  }
}

CQrelFWIOChannelSocket::~CQrelFWIOChannelSocket() {
  drop();
}

// Can be called repeatedly, since the pointer is null after the first time. The destructor relies
// on socket errors from close being swallowed here.
void CQrelFWIOChannelSocket::drop() {
  if (!mSocket) return;
  try {
    mSocket->close();
  } catch (const Sockets::SocketException&) {
    // The descriptor is released whatever close reported.
  }
  mSocket.reset();
}

FWStatus_t CQrelFWIOChannelSocket::request(const pyx_port_t* /*port*/, void* message,
                                           uint32_t length, uint32_t /*param*/) {
  uint8_t* m = static_cast<uint8_t*>(message);
  // The checks go from the front of the message inwards, each making sure the bytes exist before
  // the next one reads them. The magic comes before the full header length, so a short block with
  // a wrong magic is reported as bad magic.
  if (m == nullptr || length < 4) return FW_STATUS_SOCKET_TOO_SHORT;
  if (!FWMsgHeader_t::hasMagic(m)) return FW_STATUS_SOCKET_BAD_MAGIC;
  if (length < FWMsgHeader_t::kSize) return FW_STATUS_SOCKET_TOO_SHORT;
  const uint32_t bodyLength = ByteOrder::LE::get32(m, FWMsgHeader_t::kBodyLength);
  // The subtraction cannot wrap, because the line above the read has ruled out a length shorter
  // than the header.
  if (bodyLength != length - FWMsgHeader_t::kSize) return FW_STATUS_SOCKET_BAD_LENGTH;
  if (ByteOrder::LE::get16(m, FWMsgHeader_t::kCommandCount) != 1) return FW_STATUS_NOT_SUPPORTED;
  // The command header itself must lie within the message.
  if (length < kHeaders) return FW_STATUS_SOCKET_BAD_LENGTH;
  uint8_t* cmd = m + FWMsgHeader_t::kSize;
  const uint32_t cmdLength = ByteOrder::LE::get32(cmd, FWCmdHeader_t::kBodyLength);
  if (cmdLength != length - kHeaders) return FW_STATUS_SOCKET_BAD_LENGTH;
  if (!mSocket) return FW_STATUS_SOCKET_ERROR;

  // A size of 0 means that the message goes out whole with its lengths unchanged.
  const uint32_t size = requestSize(ByteOrder::LE::get16(cmd, FWCmdHeader_t::kOpcode));
  uint64_t sendLength = length;
  if (size != 0) {
    // The lengths are changed in the caller's own block, which is why the old values are kept and
    // put back after sending.
    ByteOrder::LE::put32(cmd, FWCmdHeader_t::kBodyLength, size);
    ByteOrder::LE::put32(m, FWMsgHeader_t::kBodyLength, size + kHeaders);
    const uint64_t framed = static_cast<uint64_t>(size) + kHeaders + FWMsgHeader_t::kSize;
    // The framed size can only shorten what is sent: with 300 bytes in the block and a framed size
    // of 500, 300 are sent, so nothing past the block is read.
    if (framed < sendLength) sendLength = framed;
  }
  FWStatus_t status = FW_STATUS_OK;
  try {
    uint32_t sent = mSocket->sendAll(m, static_cast<uint32_t>(sendLength));
    ByteOrder::LE::put32(cmd, FWCmdHeader_t::kBodyLength, cmdLength);
    ByteOrder::LE::put32(m, FWMsgHeader_t::kBodyLength, bodyLength);
    // A short send skips the receive. The answer must fill the block exactly, as its length is the
    // one thing that marks its end in the stream.
    if (sent != sendLength || mSocket->recvAll(m, length) != length) {
      Log(LOG_WARNING, "[WARN] socket peer did not answer within %u ms\n",
          static_cast<unsigned>(g_replyTimeoutMs));
      status = FW_STATUS_SOCKET_ERROR;
    }
  } catch (const Sockets::SocketException& e) {
    // A failed exchange is the request's status, after the lengths are restored.
    Log(LOG_WARNING, "[WARN] %s\n", e.what());
    status = FW_STATUS_SOCKET_ERROR;
  }
  // The lengths are written again because sendAll may have thrown before the first restore, or
  // part of an answer may have overwritten them. Dropping the socket keeps a late answer from
  // being taken for the reply to the next request.
  if (status != FW_STATUS_OK) {
    ByteOrder::LE::put32(cmd, FWCmdHeader_t::kBodyLength, cmdLength);
    ByteOrder::LE::put32(m, FWMsgHeader_t::kBodyLength, bodyLength);
    drop();
  }
  return status;
}

}  // namespace QrelFirewall
