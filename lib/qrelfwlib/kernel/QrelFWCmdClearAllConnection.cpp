/*
 * Fills the request through the base class, after a debug line when command logging is on, and
 * prints the 32-bit little-endian count from the reply.
 */
#include "kernel/QrelFWCmdClearAllConnection.h"

#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

bool CQrelFWCmdClearAllConnection::writeBody(void* buf, uint32_t size, uint32_t* written,
                                             uint32_t flag) const {
  if (LogLevel(FW_LOG_CMD) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Clearing all connection\n", LogName(FW_LOG_CMD));
  return CQrelFWCmdZeroed::writeBody(buf, size, written, flag);
}

// The size is ignored, so reply must hold four bytes at kCleared.
void CQrelFWCmdClearAllConnection::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("Cleared connection count : %u\n", ByteOrder::LE::get32(reply, Body::kCleared));
}

}  // namespace QrelFirewall
