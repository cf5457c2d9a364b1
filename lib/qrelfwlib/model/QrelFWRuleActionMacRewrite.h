// CQrelFWRuleActionMacRewrite: rewrite the MAC address; text "macrewrite " +
// "%x:%x:%x:%x:%x:%x".  Target area: the six bytes in wire order.
#pragma once

#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

class CQrelFWRuleActionMacRewrite : public CQrelFWRuleAction {
 public:
  explicit CQrelFWRuleActionMacRewrite(const uint8_t mac[6]);
  explicit CQrelFWRuleActionMacRewrite(const FWRuleAction_t* record);

  uint32_t getActionId() const override { return kMacRewrite; }
  const uint8_t* getMac() const { return m_mac; }

 protected:
  std::string targetText() const override;
  void writeTarget(uint8_t* record) const override;

 private:
  uint8_t m_mac[6];
};

}  // namespace QrelFirewall
