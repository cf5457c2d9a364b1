// Sets a port's root rulesets.  The kernel has no request of its own for
// this: the command creates the unnamed root ruleset holding one jump rule
// to the layer 3 root and one to the layer 2 root, each only when its name
// is given.  Its object type stays that of "set root".
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWRuleList.h"

namespace QrelFirewall {

class CQrelFWCmdSetRootRuleSet : public CQrelFWCmdOf<OperationCatalogue::CreateRuleSet> {
 public:
  static constexpr uint32_t kObjectType =
      kFWCmdObjectTypeBase + OperationCatalogue::SetRootRuleSet::kRow.number;

  // Both names empty: CUnsupportedException with status 3; a name without a
  // NUL in its 64 bytes: CIDTooLongException.
  CQrelFWCmdSetRootRuleSet(const pyx_port_t* port, FWRuleSetID_t layer3, FWRuleSetID_t layer2);

  uint32_t getType() const override { return kObjectType; }
  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  const CQrelFWRuleList& getRules() const { return m_rules; }

 private:
  FWRuleSetID_t m_layer3;
  FWRuleSetID_t m_layer2;
  CQrelFWRuleList m_rules;
};

}  // namespace QrelFirewall
