// CQrelFWRuleActionJumpto: continue in another ruleset; text "jumpto " + name.
// Target area: the ruleset name, NUL-padded over 64 bytes.
#pragma once

#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

class CQrelFWRuleActionJumpto : public CQrelFWRuleAction {
 public:
  static constexpr uint32_t kTargetSize = FWRuleAction_t::kTargetSize;

  // A target of 64 characters or more throws CIDTooLongException.
  explicit CQrelFWRuleActionJumpto(const char* target);
  // Takes the 64 bytes up to their first NUL (all 64 when there is none).
  explicit CQrelFWRuleActionJumpto(const FWRuleAction_t* record);

  uint32_t getActionId() const override { return kJumpto; }
  const std::string& getTarget() const { return m_target; }
  // Holds more than its fields: deleted one by one, never with its arena.
  bool releasedWithArena() const override { return false; }

 protected:
  std::string targetText() const override { return " " + m_target; }
  void writeTarget(uint8_t* record) const override;

 private:
  std::string m_target;
};

}  // namespace QrelFirewall
