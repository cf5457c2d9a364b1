// Empties one ruleset (opcode 6): 0 the name; 64 u32 zero, the kernel's result word in the reply.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearRuleSet : public CQrelFWCmd {
 public:
  CQrelFWCmdClearRuleSet(const pyx_port_t* port, FWRuleSetID_t name)
      : CQrelFWCmd(port), m_name(name) {}

  uint32_t getOpcode() const override { return 6; }
  uint32_t getMsgSize() const override { return 72; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWRuleSetID_t m_name;
};

}  // namespace QrelFirewall
