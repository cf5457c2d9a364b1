// The per-filter settings of a host description (FilterSettings.h):
//
//   "connections": [<connection>, ...]            (ConnectionDescription.h)
//   "spoofGuard": {"enabled": true, "mac": "00:50:56:00:00:01",
//                  "addresses": ["ip 10.0.0.1", "ip 2001:db8::1"] or ["addrset web"],
//                  "stats": {"l3Drop": 1, "l2Drop": 2, "invalidArp": 3, "unknownArp": 4,
//                            "badMacArp": 5, "badIpArp": 6, "goodArp": 7}},
//   "kifStats": [17 counters in record order],
//   "kifFlags": {"word": 3, "flags": [{"name": "...", "value": 1}, ...]},
//   "tcpStrict": true,
//   "timeouts": {"dfw.tcp.established": 3600, ...}, "unreportedTimeouts": ["dfw.ts_diff"]
//
// `show` prints them the same way, and the last connection-attribute
// request as "lastAttributes".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "FilterSettings.h"

namespace Sim {

SimFilterSettings loadFilterSettings(const nlohmann::json& filter, const std::string& where);
void dumpFilterSettings(const SimFilterSettings& settings, nlohmann::json& out);

}  // namespace Sim
