// Destroys one ruleset of a port (opcode 7); body: the 64-byte name.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyRuleSet : public CQrelFWCmdNamed<FWRuleSetID_t> {
 public:
  CQrelFWCmdDestroyRuleSet(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "destroy ruleset") {}

  uint32_t getOpcode() const override { return 7; }
  uint32_t getMsgSize() const override { return 64; }
};

}  // namespace QrelFirewall
