// Removes a port's root rulesets (opcode 29); body: one u32 zero.
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdClearRootRuleSet : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdClearRootRuleSet(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 29; }
  uint32_t getMsgSize() const override { return 4; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
};

}  // namespace QrelFirewall
