// The host the per-filter setting tests run against: the firewall host's
// VM with a filter (agent a1) that has connections, a spoofguard entry,
// kif counters and flags, and timeouts.
#pragma once

#include "FirewallRequests.h"

namespace SimTest {

inline const char* kSettingsHost = R"({
  "vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
    "vnics": [{"index": 1, "filters": [
      {"agent": "a1",
       "connections": [
         {"id": 1, "protocol": "tcp", "from": "10.0.0.1", "fromPort": 1024,
          "to": "10.0.0.2", "toPort": 80, "counters": [1, 2, 3, 4]},
         {"id": 2, "protocol": "udp", "from": "2001:db8::1", "fromPort": 53,
          "to": "2001:db8::2", "toPort": 5353},
         {"id": 3, "protocol": "icmp", "from": "10.0.0.1", "to": "10.0.0.3"}],
       "spoofGuard": {"enabled": true, "mac": "00:50:56:00:00:01",
                      "addresses": ["ip 10.0.0.1", "ip 2001:db8::1"],
                      "stats": {"l3Drop": 1, "l2Drop": 2, "invalidArp": 3, "unknownArp": 4,
                                "badMacArp": 5, "badIpArp": 6, "goodArp": 7}},
       "kifStats": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17],
       "kifFlags": {"word": 5, "flags": [{"name": "first", "value": 1}, {"name": "second"}]},
       "timeouts": {"dfw.tcp.established": 3600, "dfw.udp.single": 30, "dfw.ts_diff": 9},
       "unreportedTimeouts": ["dfw.ts_diff"],
       "addrSets": [{"name": "ips", "addresses": [{"address": "ip 10.0.0.1", "valid": 2},
                                                   "ip 2001:db8::5", "ip 10.0.1.0/24"]}]}
    ]}]}]})";

inline const Port kSettingsPort{1, 1, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff", "a1"};

}  // namespace SimTest
