/*
 * Shows the ruleset name and port in the text, and copies the fixed-size name to the start of the
 * body once begin() has accepted the buffer.
 */
#include "kernel/QrelFWCmdDestroyRuleSet.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdDestroyRuleSet::toString() const {
  return "destroy ruleset " + CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize) +
         portToString("of");
}

bool CQrelFWCmdDestroyRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(buf, m_name.id, FWRuleSetID_t::kSize);
  return true;
}

}  // namespace QrelFirewall
