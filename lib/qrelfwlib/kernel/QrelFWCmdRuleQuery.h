// The common part of the three per-rule queries of a ruleset (rules,
// statistics, load-balancing data): the ruleset's name, the count, the start
// of the paged form, the rule type; in the reply the number of entries
// returned, their ids, then count entries of the query's size.  Three forms:
// by id (the ids given, kept once each), by a caller's id list (not taken
// over), or paged from start.
#pragma once

#include <memory>

#include "kernel/QrelFWCmd.h"
#include "model/QrelFWIDList.h"
#include "qrelfw/FWRecords.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

class CQrelFWCmdReplyPrinter;

class CQrelFWCmdRuleQuery : public CQrelFWCmd {
 public:
  using Layout = OperationCatalogue::RuleQuery;

  uint32_t getMsgSize() const override { return Layout::kIds + (4 + m_entrySize) * m_count; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  uint32_t getCount() const { return m_count; }
  uint32_t getEntrySize() const { return m_entrySize; }
  // Where entry i of the reply starts; the id area is always the request's count long.
  uint32_t entryOffset(uint32_t i) const { return Layout::kIds + 4 * m_count + m_entrySize * i; }
  // Where the id of entry i stands in the reply.
  uint32_t idOffset(uint32_t i) const { return Layout::kIds + 4 * i; }

 protected:
  CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                      const uint32_t* ids, uint32_t ruleType, uint32_t entrySize);
  CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name, CQrelFWIDList* ids,
                      uint32_t ruleType, uint32_t entrySize);
  CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count, uint32_t start,
                      uint32_t ruleType, uint32_t entrySize);

  // "describe ... of ruleset " with the kind's word, e.g. "describe snat stat of ruleset ".
  virtual std::string textPrefix() const = 0;
  // The entries the reply returns, never more than were asked for; the
  // debug line names `what` ("rules", "stats", "dlb").
  uint32_t returnedEntries(const void* reply, CQrelFWCmdReplyPrinter& printer,
                           const char* what) const;
  std::string nameText() const;

  FWRuleSetID_t m_name;
  const CQrelFWIDList* m_ids;
  std::unique_ptr<CQrelFWIDList> m_ownIds;
  uint32_t m_count;
  uint32_t m_start;
  uint32_t m_ruleType;
  uint32_t m_entrySize;

 private:
  void checkArguments() const;
};

}  // namespace QrelFirewall
