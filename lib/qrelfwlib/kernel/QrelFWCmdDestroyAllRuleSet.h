// Destroys every ruleset of a port (opcode 41); body: one u32 zero, the kernel's result word in the
// reply.
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyAllRuleSet : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdDestroyAllRuleSet(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 41; }
  uint32_t getMsgSize() const override { return 4; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
};

}  // namespace QrelFirewall
