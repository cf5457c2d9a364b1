// Gives a ruleset a jump target.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

// Keeps its own two ids, taken by value. The constructor does not check them: the names are first
// read as text in toString, while writeBody copies their bytes as they are.
class CQrelFWCmdSetRuleSetJump : public CQrelFWCmdOf<OperationCatalogue::SetRuleSetJump> {
 public:
  CQrelFWCmdSetRuleSetJump(const pyx_port_t* port, FWRuleSetID_t name, FWRuleSetID_t target)
      : CQrelFWCmdOf(port), m_name(name), m_target(target) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWRuleSetID_t m_name;
  FWRuleSetID_t m_target;
};

}  // namespace QrelFirewall
