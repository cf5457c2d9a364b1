/*
 * Asks for the number of rulesets on a port and prints it. The request carries no fields, so
 * writeBody returns the result of preparing the body as it is; parseReply reads one little-endian
 * 32-bit count.
 */
#include "kernel/QrelFWCmdGetRuleSetCount.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetRuleSetCount::toString() const {
  return "describe count of ruleset " + portToString("of");
}

bool CQrelFWCmdGetRuleSetCount::writeBody(void* buf, uint32_t size, uint32_t* written,
                                          uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

void CQrelFWCmdGetRuleSetCount::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("ruleset count : %d\n",
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kCount)));
}

}  // namespace QrelFirewall
