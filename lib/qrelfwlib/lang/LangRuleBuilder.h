// The rule production: checks the rule's numbers, turns IP ranges of its
// source, destination and NAT target into address sets of their own (their
// commands enter the command list before the command that carries the rule),
// and builds the rule.
#pragma once

#include <cstdint>
#include <memory>

#include "lang/LangErrorSink.h"
#include "lang/LangValues.h"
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

// The IP protocol number of a name in the protocol database; fails when unknown.
uint16_t LangProtocolNumber(const LangErrorSink& sink, const char* name);

// A TCP or UDP port number, and both ends of a port range, must fit 16 bits.
void LangCheckPort(const LangErrorSink& sink, int64_t port);
void LangCheckPortRange(const LangErrorSink& sink, const LangNumberRange& range);

// One spec of a rule as the list the rule holds.
CQrelFWProtocolSpecList* LangSpecListOf(const LangErrorSink& sink,
                                        std::unique_ptr<CQrelFWProtocolSpec> spec);

// A rule's action with its flags set.  A plain accept comes as null (the
// rule's default); flags need the object.
CQrelFWRuleAction* LangFlaggedAction(const LangErrorSink& sink,
                                     std::unique_ptr<CQrelFWRuleAction> action,
                                     LangActionFlags flags);

}  // namespace QrelFirewall
