// Removes a ruleset's jump target (opcode 44); body: the 64-byte name.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearRuleSetJump : public CQrelFWCmdNamed<FWRuleSetID_t> {
 public:
  CQrelFWCmdClearRuleSetJump(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "clear jumpto of ruleset") {}

  uint32_t getOpcode() const override { return 44; }
  uint32_t getMsgSize() const override { return 64; }
};

}  // namespace QrelFirewall
