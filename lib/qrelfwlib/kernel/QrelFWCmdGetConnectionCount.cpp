/*
 * Reads one little-endian 32-bit count from the reply and prints it on a line of its own.
 */
#include "kernel/QrelFWCmdGetConnectionCount.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

void CQrelFWCmdGetConnectionCount::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("connection count : %d\n",
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kCount)));
}

}  // namespace QrelFirewall
