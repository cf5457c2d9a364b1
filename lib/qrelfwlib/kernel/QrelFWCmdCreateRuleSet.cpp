/*
 * Builds the request that creates a ruleset and keeps the transaction id from its reply. Size and
 * body are both computed from the owned rule list, so the list must not change between
 * getMsgSize() and writeBody(). The jump target takes another path: it reaches the text and the
 * warning in eval(), not the body.
 */
#include "kernel/QrelFWCmdCreateRuleSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdRuleSetBody.h"
#include "kernel/QrelFWCmdTransaction.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdCreateRuleSet::CQrelFWCmdCreateRuleSet(const pyx_port_t* port, FWRuleSetID_t name,
                                                 FWRuleSetID_t target, CQrelFWRuleList* rules)
    : CQrelFWCmdOf(port), m_name(name), m_target(target), m_rules(rules), m_transactionId() {
  if (!m_rules) throw CUnsupportedException(FW_STATUS_INTERNAL_ERROR, "m_rules");
}

// Delegates with a new list under the same name, so m_rules is non-null here too.
CQrelFWCmdCreateRuleSet::CQrelFWCmdCreateRuleSet(const pyx_port_t* port, FWRuleSetID_t name,
                                                 FWRuleSetID_t target)
    : CQrelFWCmdCreateRuleSet(port, name, target, new CQrelFWRuleList(name)) {}

uint32_t CQrelFWCmdCreateRuleSet::getMsgSize() const {
  return RuleSetBodySize(*m_rules);
}

// The jumpto part and the rule block appear only when there is a target or a rule; the block also
// ends the text with a newline.
std::string CQrelFWCmdCreateRuleSet::toString() const {
  std::string text =
      "create ruleset " + CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize) + portToString("for");
  const std::string target = CmdBody::name(m_target.id, 0, FWRuleSetID_t::kSize);
  if (!target.empty()) text += " jumpto " + target;
  if (m_rules->getRuleCount() > 0) text += " with {\n" + m_rules->toString() + "\n}\n";
  return text;
}

bool CQrelFWCmdCreateRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                        uint32_t) const {
  return WriteRuleSetBody(buf, size, &m_name, *m_rules, written);
}

// The warning does not stop the command: the base eval() runs either way and its status is
// returned.
FWStatus_t CQrelFWCmdCreateRuleSet::eval(FWLibHandle_t lib, void** reply, uint32_t* replySize,
                                         uint32_t param) {
  // The body has no room for the target: whoever gave one is told it is not set.
  const std::string target = CmdBody::name(m_target.id, 0, FWRuleSetID_t::kSize);
  if (!target.empty())
    Log(LOG_WARNING,
        "[WARN] create ruleset %s: jump target %s is not sent; use set jumpto of ruleset\n",
        CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize).c_str(), target.c_str());
  return CQrelFWCmd::eval(lib, reply, replySize, param);
}

// Fills the array behind getTransactionId(), which is all zero until a reply is parsed.
void CQrelFWCmdCreateRuleSet::parseReply(void* reply, uint32_t) {
  ReadTransactionId(reply, Body::kState, Body::kTransactionId, m_transactionId);
}

}  // namespace QrelFirewall
