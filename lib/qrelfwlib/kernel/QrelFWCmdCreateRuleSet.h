// Creates (or replaces) a ruleset with its rules.  The jump target shows in
// the text only; the body does not carry it, so evaluating a create that has
// one warns that the target is not set.  The kernel's transaction id stays
// readable until the command is deleted.
#pragma once

#include <memory>

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWRuleList.h"

namespace QrelFirewall {

class CQrelFWCmdCreateRuleSet : public CQrelFWCmdOf<OperationCatalogue::CreateRuleSet> {
 public:
  // Takes the rule list over; it must not be null.
  CQrelFWCmdCreateRuleSet(const pyx_port_t* port, FWRuleSetID_t name, FWRuleSetID_t target,
                          CQrelFWRuleList* rules);
  // An empty ruleset.
  CQrelFWCmdCreateRuleSet(const pyx_port_t* port, FWRuleSetID_t name, FWRuleSetID_t target);

  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
  bool repliesQuietly() const override { return true; }
  FWStatus_t eval(FWLibHandle_t lib, void** reply, uint32_t* replySize, uint32_t param) override;

  const uint32_t* getTransactionId() const { return m_transactionId; }
  const CQrelFWRuleList& getRules() const { return *m_rules; }

 private:
  FWRuleSetID_t m_name;
  FWRuleSetID_t m_target;
  std::unique_ptr<CQrelFWRuleList> m_rules;
  uint32_t m_transactionId[4];
};

}  // namespace QrelFirewall
