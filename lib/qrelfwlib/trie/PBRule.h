// A converted rule and a composite container: what the ruleset configuration
// and the rule service hand to the rule caches and the printers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qrelfw/FWRecords.h"
#include "trie/PBAddrSet.h"
#include "trie/PBLazySet.h"

namespace QrelFirewall {

// What a rule is applied to.
struct PBRuleScope_t {
  PBVnicSet_t vnics;
  PBStringSet_t tags;   // appliedOn ids naming tag containers
  PBStringSet_t hosts;  // appliedOn ids naming host containers
};

// One rule of a ruleset message as the kernel's rule record, with what it is
// applied to.
struct PBRule_t {
  FWRule_t rule{};
  uint32_t index = 0;  // position in the message's rule list, over all rules
  // Null for a rule applied everywhere, as most are: three empty sets would
  // weigh more than a third of the record.
  std::unique_ptr<PBRuleScope_t> scope;

  bool appliesEverywhere() const {
    return !scope || (scope->vnics.empty() && scope->tags.empty() && scope->hosts.empty());
  }
  PBRuleScope_t& mutableScope() {
    if (!scope) scope = std::make_unique<PBRuleScope_t>();
    return *scope;
  }
};

// The address set built for a rule side naming several containers, or
// containers beside inline addresses.  Equal composites share the first one's
// kernel set: compId names it, referrers lists the later ones.
struct PBCompositeContainer_t {
  uint32_t ruleId = 0;
  uint8_t layer2 = 0;
  std::string name;
  std::string compId;
  PBLazySet<PBStringSet_t> referrers;
  PBStringSet_t members;
  std::string setString;
  uint64_t hash = 0;
  PBLazySet<PBAddrSet_t> addresses;
};

}  // namespace QrelFirewall
