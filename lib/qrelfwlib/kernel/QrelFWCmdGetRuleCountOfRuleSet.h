// Number of rules of one type in a ruleset; prints "rule count : N".
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleCountOfRuleSet
    : public CQrelFWCmdOf<OperationCatalogue::GetRuleCountOfRuleSet> {
 public:
  // A rule type above 2 throws CUnsupportedException.
  CQrelFWCmdGetRuleCountOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t ruleType);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWRuleSetID_t m_name;
  uint32_t m_ruleType;
};

}  // namespace QrelFirewall
