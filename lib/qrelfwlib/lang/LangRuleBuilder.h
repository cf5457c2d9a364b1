// The rule production: checks the rule's numbers, turns IP ranges of its
// source, destination and NAT target into address sets of their own (their
// commands enter the command list before the command that carries the rule),
// and builds the rule.
#pragma once

#include <cstdint>

#include "lang/LangErrorSink.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWProtocol.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

struct LangRuleParts {
  int64_t id;
  int64_t position;
  uint32_t direction;
  uint32_t family;
  const char* tag;
  CQrelFWProtocol* protocol;
  CQrelFWProtocolSpecList* specs;
  CQrelFWAddress* src;
  CQrelFWProtocolSpecList* srcPorts;
  CQrelFWAddress* dst;
  CQrelFWProtocolSpecList* dstPorts;
  CQrelFWRuleAction* action;
};

// Takes every object of `parts` over.
CQrelFWRule* LangBuildRule(const LangErrorSink& sink, const LangRuleParts& parts);

// The IP protocol number of a name in the protocol database; 50 when unknown.
uint16_t LangProtocolNumber(const LangErrorSink& sink, const char* name);

}  // namespace QrelFirewall
