/*
 * Keeps six MAC bytes, copied from the caller or a record, and gives them back as text or record
 * bytes.
 */
#include "model/QrelFWRuleActionMacRewrite.h"

#include <cstdio>
#include <cstring>

namespace QrelFirewall {

CQrelFWRuleActionMacRewrite::CQrelFWRuleActionMacRewrite(const uint8_t mac[6]) {
  std::memcpy(m_mac, mac, sizeof m_mac);
}

CQrelFWRuleActionMacRewrite::CQrelFWRuleActionMacRewrite(const FWRuleAction_t* record) {
  std::memcpy(m_mac, record->raw, sizeof m_mac);
}

std::string CQrelFWRuleActionMacRewrite::targetText() const {
  // The longest text takes 19 bytes: a blank, twelve digits, five colons and the NUL. Nothing is
  // padded, so 0x0a prints as "a".
  char text[24];
  std::snprintf(text, sizeof text, " %x:%x:%x:%x:%x:%x", m_mac[0], m_mac[1], m_mac[2], m_mac[3],
                m_mac[4], m_mac[5]);
  return text;
}

void CQrelFWRuleActionMacRewrite::writeTarget(uint8_t* record) const {
  std::memcpy(record, m_mac, sizeof m_mac);
}

}  // namespace QrelFirewall
