// Removes a port's root rulesets; the body is zero.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdClearRootRuleSet : public CQrelFWCmdOf<OperationCatalogue::ClearRootRuleSet> {
 public:
  explicit CQrelFWCmdClearRootRuleSet(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
};

}  // namespace QrelFirewall
