// CQrelFWRuleList: the rules of one ruleset, owned, in insertion order.  The
// ruleset name is not part of the record: the rules' 330-byte records back to
// back.  Text: each rule's statement followed by "\n".
#pragma once

#include <memory>
#include <vector>

#include "model/QrelFWRule.h"

namespace QrelFirewall {

class CQrelFWRuleList : public IQrelFWObject, public ArenaAllocated {
 public:
  CQrelFWRuleList();
  explicit CQrelFWRuleList(FWRuleSetID_t name);
  ~CQrelFWRuleList() override;

  uint32_t getMsgSize() const override;
  uint32_t getType() const override;
  std::string toString() const override;
  // Writes the rules in order; stops with false at the first that fails.
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  // Takes ownership; always true.
  bool addRule(CQrelFWRule* rule);
  int getRuleCount() const { return static_cast<int>(m_rules.size()); }
  const CQrelFWRule* getRule(int i) const { return m_rules.at(i).get(); }
  const FWRuleSetID_t& getName() const { return m_name; }

 private:
  FWRuleSetID_t m_name;
  // Every rule added so far would go back with its arena: the list then
  // leaves them to it instead of visiting each one again to delete it.
  bool m_rulesReleasedWithArena = true;
  std::vector<std::unique_ptr<CQrelFWRule>, ArenaAllocator<std::unique_ptr<CQrelFWRule>>> m_rules;
};

}  // namespace QrelFirewall
