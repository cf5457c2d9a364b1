// Number of rulesets of a port (opcode 1); prints "ruleset count : N".
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetCount : public CQrelFWCmd {
 public:
  static constexpr size_t kReplyCount = 0;

  explicit CQrelFWCmdGetRuleSetCount(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 1; }
  uint32_t getMsgSize() const override { return 4; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
