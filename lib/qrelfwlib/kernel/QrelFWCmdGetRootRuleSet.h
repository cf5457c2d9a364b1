// A port's two root rulesets, both names in the reply; prints both.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetRootRuleSet : public CQrelFWCmdOf<OperationCatalogue::GetRootRuleSet> {
 public:
  explicit CQrelFWCmdGetRootRuleSet(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
