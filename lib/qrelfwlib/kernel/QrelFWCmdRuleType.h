// The rule type of the rule queries: 0 filter, 1 SNAT, 2 DNAT rules.
#pragma once

#include <cstdint>

#include "support/QrelFWException.h"

namespace QrelFirewall {

inline constexpr uint32_t kFWMaxRuleType = 2;

inline void CheckRuleType(uint32_t ruleType) {
  if (ruleType > kFWMaxRuleType) throw CUnsupportedException("invalid rule type");
}

// The word the rule texts put before "rule", "stat" or "rule count".
inline const char* RuleTypeWord(uint32_t ruleType) {
  return ruleType == 1 ? "snat " : ruleType == 2 ? "dnat " : "";
}

}  // namespace QrelFirewall
