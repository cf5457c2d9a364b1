// Number of rulesets of a port; prints "ruleset count : N".
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetCount : public CQrelFWCmdOf<OperationCatalogue::GetRuleSetCount> {
 public:
  explicit CQrelFWCmdGetRuleSetCount(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
