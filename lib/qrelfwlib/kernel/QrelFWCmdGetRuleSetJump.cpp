/*
 * Prints the jump target found in the reply, with the ruleset id size as the field's width.
 */
#include "kernel/QrelFWCmdGetRuleSetJump.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

void CQrelFWCmdGetRuleSetJump::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("jumpto ruleset : %s\n",
                CmdBody::name(reply, Body::kTarget, FWRuleSetID_t::kSize).c_str());
}

}  // namespace QrelFirewall
