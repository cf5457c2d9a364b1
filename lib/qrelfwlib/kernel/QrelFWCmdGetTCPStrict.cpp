/*
 * Prints the TCP strict setting, taken from bit 0 of the reply byte; the other bits are ignored.
 */
#include "kernel/QrelFWCmdGetTCPStrict.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

void CQrelFWCmdGetTCPStrict::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("tcp strict: %s\n",
                (ByteOrder::LE::get8(reply, Body::kOn) & 1) ? "enabled" : "disabled");
}

}  // namespace QrelFirewall
