// Texts of the tarn rule enumerations, indexed by their values, as the
// ruleset printout and the conversion trace show them.
#pragma once

namespace QrelFirewall {

extern const char* const g_rule_action[9];
extern const char* const g_direction[3];
extern const char* const g_rule_layer[2];

// The entry of `table` at `value`, or "unknown" outside it.
template <int N>
const char* EnumName(const char* const (&table)[N], int value) {
  return value >= 0 && value < N ? table[value] : "unknown";
}

}  // namespace QrelFirewall
