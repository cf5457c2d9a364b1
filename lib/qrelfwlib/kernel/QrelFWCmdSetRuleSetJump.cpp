/*
 * Prints and serialises the request that points one ruleset at another, with the two names placed
 * at the fixed offsets of Body.
 */
#include "kernel/QrelFWCmdSetRuleSetJump.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdSetRuleSetJump::toString() const {
  // The blank after the target stays, also before a port's " of".
  return "set jumpto of ruleset " + CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize) + " as " +
         CmdBody::name(m_target.id, 0, FWRuleSetID_t::kSize) + " " + portToString("of");
}

bool CQrelFWCmdSetRuleSetJump::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  // Each name is copied as a full fixed-size field, not up to its NUL. This runs after begin has
  // accepted the buffer; otherwise nothing is copied.
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kName, m_name.id, FWRuleSetID_t::kSize);
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kTarget, m_target.id, FWRuleSetID_t::kSize);
  return true;
}

}  // namespace QrelFirewall
