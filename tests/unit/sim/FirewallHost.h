// The host the firewall opcode tests run against: one VM with a vNIC that
// has two filters (agents a1 and a2) and a shared address-set store.
#pragma once

#include "FirewallRequests.h"

namespace SimTest {

// Describes the host as JSON text, which a fixture parses and loads afresh for each test. The
// tests rely on the names, the order of the lists and the numbers, so a change here shifts what
// they expect. Statistics are mostly consecutive, different values, so two swapped fields cannot
// pass unnoticed. The clock of 5000 puts the load-balancing rule's last use, 4939, 61 before now.
inline const char* kFirewallHost = R"({
  "clock": 5000,
  "sharedAddrSets": [{"name": "shared-a", "addresses": ["ip 10.9.0.1"]}],
  "vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
    "vnics": [{"index": 1, "filters": [
      {"agent": "a1",
       "root": {"layer3": "rs1"},
       "rulesets": [{"name": "rs1", "jumpTo": "rs0", "rules": [
         {"id": 4, "action": "drop", "stats": {"evals": 11, "packetsIn": 12, "packetsOut": 13,
                                               "bytesIn": 14, "bytesOut": 15}},
         {"id": 6, "protocol": "tcp", "direction": "out", "action": "dnat ip 10.0.0.9",
          "dlb": {"flows": 2, "lastUsed": 4939, "persistMinutes": 5, "address": "10.0.0.9"}},
         {"id": 8, "direction": "out", "action": "snat ip 10.0.0.8"}]}],
       "addrSets": [
         {"name": "ips", "addresses": [
            {"address": "ip 10.0.0.1", "valid": 3,
             "stats": {"inDrop": [1, 2], "inPass": [3, 4], "outDrop": [5, 6], "outPass": [7, 8],
                       "tcpCurrent": 9, "tcpHighWater": 10, "uptime": 11}},
            "ip 2001:db8::1-2001:db8::9"],
          "stats": {"inDrop": [1, 2], "inPass": [3, 4], "outDrop": [5, 6], "outPass": [7, 8],
                    "match": 21, "noMatch": 22, "uptime": 23}},
         {"name": "macs", "addresses": ["mac 00:50:56:00:00:01"]},
         {"name": "empty"}]},
      {"agent": "a2", "sharedAddrSets": true, "addrSetStats": false,
       "addrSets": [{"name": "quiet", "addresses": ["ip 10.1.1.1"], "stats": {"match": 9}}]}
    ]}]}]})";

// The two ports spell the VM's uuid in a spaced form, one with upper-case and one with lower-case
// digits, so using both also covers a lookup that ignores case.
inline const Port kA1{1, 1, "00 11 22 33 44 55 66 77-88 99 AA BB CC DD EE FF", "a1"};
inline const Port kA2{1, 1, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff", "a2"};

}  // namespace SimTest
