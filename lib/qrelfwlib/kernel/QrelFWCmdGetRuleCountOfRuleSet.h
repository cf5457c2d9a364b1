// Number of rules of one type in a ruleset (opcode 8): 0 the name; 64 bits
// 0-1 rule type; 68 the count (reply); prints "rule count : N".
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleCountOfRuleSet : public CQrelFWCmd {
 public:
  // A rule type above 2 throws CUnsupportedException.
  CQrelFWCmdGetRuleCountOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t ruleType);

  uint32_t getOpcode() const override { return 8; }
  uint32_t getMsgSize() const override { return 72; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWRuleSetID_t m_name;
  uint32_t m_ruleType;
};

}  // namespace QrelFirewall
