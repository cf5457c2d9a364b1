// Destroys every ruleset of a port; the kernel's result word comes back.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyAllRuleSet : public CQrelFWCmdOf<OperationCatalogue::DestroyAllRuleSet> {
 public:
  explicit CQrelFWCmdDestroyAllRuleSet(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
};

}  // namespace QrelFirewall
