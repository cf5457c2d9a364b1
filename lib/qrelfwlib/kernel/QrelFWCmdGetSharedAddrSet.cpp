/*
 * Asks whether shared address sets are on, with a request that has no fields to fill, and prints
 * the answer.
 */
#include "kernel/QrelFWCmdGetSharedAddrSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

bool CQrelFWCmdGetSharedAddrSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                           uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

void CQrelFWCmdGetSharedAddrSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  // The other bits are masked off: 0x03 prints "enabled", 0x02 "disabled".
  printer.print("shared addrset: %s\n",
                (ByteOrder::LE::get8(reply, Body::kOn) & 1) ? "enabled" : "disabled");
}

}  // namespace QrelFirewall
