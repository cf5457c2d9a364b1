// The actions without a target: accept, drop, reject, punt, divert, copy.
// Each is only its action id, so they share one small header.
#pragma once

#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

class CQrelFWRuleActionAccept : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kAccept; }
};

class CQrelFWRuleActionDrop : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kDrop; }
};

class CQrelFWRuleActionReject : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kReject; }
};

class CQrelFWRuleActionPunt : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kPunt; }
};

class CQrelFWRuleActionDivert : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kDivert; }
};

class CQrelFWRuleActionCopy : public CQrelFWRuleAction {
 public:
  uint32_t getActionId() const override { return kCopy; }
};

}  // namespace QrelFirewall
