/*
 * Asks for the two root rulesets of a port and prints the layer 3 name, then the layer 2 name. The
 * request has no fields to fill in, so writeBody only has the body prepared and passes that result
 * on.
 */
#include "kernel/QrelFWCmdGetRootRuleSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetRootRuleSet::toString() const {
  return "describe root ruleset " + portToString("of");
}

bool CQrelFWCmdGetRootRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

void CQrelFWCmdGetRootRuleSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  // Both names are fixed-width fields, so the width is passed along as the limit for reading them.
  printer.print("layer3 root ruleset : %s\n",
                CmdBody::name(reply, Body::kLayer3, FWRuleSetID_t::kSize).c_str());
  printer.print("layer2 root ruleset : %s\n",
                CmdBody::name(reply, Body::kLayer2, FWRuleSetID_t::kSize).c_str());
}

}  // namespace QrelFirewall
