// A port's two root rulesets (opcode 4): 0 layer 3 name, 64 layer 2 name
// (both reply), 128 a word the kernel fills; prints both names.
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdGetRootRuleSet : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdGetRootRuleSet(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 4; }
  uint32_t getMsgSize() const override { return 132; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
