// A ruleset's jump target (opcode 43): 0 the name; 64 the target (reply), read by
// FW_GetRuleSetJump.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetJump : public CQrelFWCmd {
 public:
  CQrelFWCmdGetRuleSetJump(const pyx_port_t* port, FWRuleSetID_t name)
      : CQrelFWCmd(port), m_name(name) {}

  uint32_t getOpcode() const override { return 43; }
  uint32_t getMsgSize() const override { return 128; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWRuleSetID_t m_name;
};

}  // namespace QrelFirewall
