// Empties one ruleset (opcode 6): 0 the name; 64 u32 zero, the kernel's result word in the reply.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearRuleSet : public CQrelFWCmdNamed<FWRuleSetID_t> {
 public:
  CQrelFWCmdClearRuleSet(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "clear rule of ruleset") {}

  uint32_t getOpcode() const override { return 6; }
  uint32_t getMsgSize() const override { return 72; }
};

}  // namespace QrelFirewall
