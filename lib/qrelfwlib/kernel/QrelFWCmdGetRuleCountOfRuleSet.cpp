/*
 * Asks how many rules of one type a ruleset holds and prints the number. The constructor checks
 * the type, and toString and writeBody then rely on that check when they use the stored name and
 * type.
 */
#include "kernel/QrelFWCmdGetRuleCountOfRuleSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "kernel/QrelFWCmdRuleType.h"

namespace QrelFirewall {

CQrelFWCmdGetRuleCountOfRuleSet::CQrelFWCmdGetRuleCountOfRuleSet(const pyx_port_t* port,
                                                                 FWRuleSetID_t name,
                                                                 uint32_t ruleType)
    : CQrelFWCmdOf(port), m_name(name), m_ruleType(ruleType) {
  // A type above 2 throws here, so no command object with such a type comes into being.
  CheckRuleType(ruleType);
}

std::string CQrelFWCmdGetRuleCountOfRuleSet::toString() const {
  return std::string("describe ") + RuleTypeWord(m_ruleType) + "rule count of ruleset " +
         CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize) + portToString("of");
}

bool CQrelFWCmdGetRuleCountOfRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                                uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  // The whole fixed-size field is copied whatever the length of the name, and no terminator is
  // added.
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kName, m_name.id, FWRuleSetID_t::kSize);
  // The mask keeps the low two bits, which leaves the accepted types 0 to 2 unchanged.
  ByteOrder::LE::put32(buf, Body::kRuleType, m_ruleType & 3);
  return true;
}

void CQrelFWCmdGetRuleCountOfRuleSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("rule count : %d\n", static_cast<int>(ByteOrder::LE::get32(reply, Body::kCount)));
}

}  // namespace QrelFirewall
