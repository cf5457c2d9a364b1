// The rules of a ruleset (opcode 9), each printed as its rule text.
#pragma once

#include "kernel/QrelFWCmdRuleQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleOfRuleSet : public CQrelFWCmdRuleQuery {
 public:
  static constexpr uint32_t kEntrySize = FWRule_t::kSize;

  // By id: the ids given (each kept once), with room for count entries.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                             const uint32_t* ids, uint32_t ruleType)
      : CQrelFWCmdRuleQuery(port, name, count, ids, ruleType, kEntrySize) {}
  // By a caller's id list, which stays the caller's.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, CQrelFWIDList* ids,
                             uint32_t ruleType)
      : CQrelFWCmdRuleQuery(port, name, ids, ruleType, kEntrySize) {}
  // Paged: count entries from index start.
  CQrelFWCmdGetRuleOfRuleSet(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                             uint32_t start, uint32_t ruleType)
      : CQrelFWCmdRuleQuery(port, name, count, start, ruleType, kEntrySize) {}

  uint32_t getOpcode() const override { return 9; }
  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
