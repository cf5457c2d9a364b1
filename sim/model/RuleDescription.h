// Rules of the host file, written as a person reads them and turned into
// the module's 330-byte records:
//
//   {"id": 10, "at": 1, "direction": "in", "protocol": "tcp",
//    "from": "ip 10.0.0.0/24", "to": "addrset web", "toPort": "80-90",
//    "action": "dnat ip 192.168.1.10", "natPort": "8080", "pool": 4, "persist": 5,
//    "log": true, "tag": "web", "stats": {"evals": 3, "packetsIn": 2},
//    "dlb": {"flows": 1, "lastUsed": 999939, "persistMinutes": 5, "address": "10.1.1.5"}}
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "FirewallState.h"

namespace Sim {

// `position` numbers the rule in its ruleset (the default id); `clock` is
// the host's time, the default last use of a load-balancing state.
// Throws std::runtime_error naming `where` for a field it cannot read.
SimRule ruleFromDescription(const nlohmann::json& rule, uint32_t position, uint32_t clock,
                            const std::string& where);

// What `show` tells of a rule.
nlohmann::json describeRule(const SimRule& rule);

}  // namespace Sim
