// A connection of the host file, as the module's 246-byte connection record:
//
//   {"id": 4097, "protocol": "tcp", "from": "10.0.0.5", "fromPort": 51000,
//    "to": "10.0.0.10", "toPort": 443, "counters": [10, 1200, 8, 960]}
//
// optionally with "family" (default 2 for IPv4 addresses, 10 for IPv6) and
// "ethertype" (default 0x0800 or 0x86dd).  The record: id big-endian at 0,
// protocol at 86, family at 87, ethertype big-endian at 88, the four
// counters at 102, 110, 118 and 126, addresses at 142 and 146 (IPv4) or
// 142 and 158 (IPv6), ports big-endian at 178 and 180.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "FilterSettings.h"

namespace Sim {

ConnectionRecord connectionFromDescription(const nlohmann::json& d, const std::string& where);
nlohmann::json describeConnection(const ConnectionRecord& record);
// The "protocol" field: a number or tcp, udp, icmp, ipv6-icmp; 0 when absent.
uint8_t protocolFromDescription(const nlohmann::json& d, const std::string& where);

}  // namespace Sim
