// The rules of a ruleset, each printed as its rule text.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "kernel/QrelFWCmdRuleQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleOfRuleSet
    : public CQrelFWCmdOf<OperationCatalogue::GetRuleOfRuleSet, CQrelFWCmdRuleQuery> {
 public:
  // By id: the ids given (each kept once), with room for count entries.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                             const uint32_t* ids, uint32_t ruleType)
      : CQrelFWCmdOf(port, name, count, ids, ruleType, Body::kEntrySize) {}
  // By a caller's id list, which stays the caller's.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, CQrelFWIDList* ids,
                             uint32_t ruleType)
      : CQrelFWCmdOf(port, name, ids, ruleType, Body::kEntrySize) {}
  // Paged: count entries from index start.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                             uint32_t start, uint32_t ruleType)
      : CQrelFWCmdOf(port, name, count, start, ruleType, Body::kEntrySize) {}

  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
