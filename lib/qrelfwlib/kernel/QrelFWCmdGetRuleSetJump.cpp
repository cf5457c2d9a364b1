#include "kernel/QrelFWCmdGetRuleSetJump.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetRuleSetJump::toString() const {
  return "describe jumpto of ruleset " + CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize) +
         portToString("of");
}

bool CQrelFWCmdGetRuleSetJump::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(buf, m_name.id, FWRuleSetID_t::kSize);
  return true;
}

}  // namespace QrelFirewall
