/*
 * Entry order matters: EnumName indexes these tables by enumeration value, so action 3 reads as
 * jumpto.
 */
#include "config/QrelFWProtoBufRuleSetNames.h"

namespace QrelFirewall {

const char* const g_rule_action[9] = {"drop", "pass", "punt", "jumpto", "divert",
                                      "snat", "dnat", "copy", "reject"};
const char* const g_direction[3] = {"in", "out", "inout"};
const char* const g_rule_layer[2] = {"layer2", "layer3"};

}  // namespace QrelFirewall
