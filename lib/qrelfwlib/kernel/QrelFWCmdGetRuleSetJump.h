// A ruleset's jump target (opcode 43): 0 the name; 64 the target (reply), read by
// FW_GetRuleSetJump.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetJump : public CQrelFWCmdNamed<FWRuleSetID_t> {
 public:
  CQrelFWCmdGetRuleSetJump(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "describe jumpto of ruleset") {}

  uint32_t getOpcode() const override { return 43; }
  uint32_t getMsgSize() const override { return 128; }
};

}  // namespace QrelFirewall
