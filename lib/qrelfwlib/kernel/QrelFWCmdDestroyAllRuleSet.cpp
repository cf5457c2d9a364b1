/*
 * Supplies the command's text and a body without arguments: the port is the only input, and it
 * appears in the text alone.
 */
#include "kernel/QrelFWCmdDestroyAllRuleSet.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdDestroyAllRuleSet::toString() const {
  return "destroy all ruleset " + portToString("of");
}

bool CQrelFWCmdDestroyAllRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                            uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

}  // namespace QrelFirewall
