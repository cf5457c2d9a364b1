// Gives a ruleset a jump target (opcode 42): 0 the name; 64 the target.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdSetRuleSetJump : public CQrelFWCmd {
 public:
  CQrelFWCmdSetRuleSetJump(const pyx_port_t* port, FWRuleSetID_t name, FWRuleSetID_t target)
      : CQrelFWCmd(port), m_name(name), m_target(target) {}

  uint32_t getOpcode() const override { return 42; }
  uint32_t getMsgSize() const override { return 128; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWRuleSetID_t m_name;
  FWRuleSetID_t m_target;
};

}  // namespace QrelFirewall
