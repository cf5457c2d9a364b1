// A flow of the host file, as the module's 246-byte flow record.  Every field
// is optional:
//
//   {"id": 4097, "kind": 2, "protocol": "tcp", "family": 2, "ethertype": 2048,
//    "from": "10.0.0.5", "fromPort": 51000, "via": "10.0.0.1", "viaPort": 8443,
//    "to": "10.0.0.10", "toPort": 443, "icmp": [8, 0],
//    "fromMac": "00:50:56:00:00:01", "toMac": "00:50:56:00:00:02",
//    "counters": [pktsIn, pktsOut, bytesIn, bytesOut], "start": 1000000, "end": 1000060,
//    "rule": 1012, "direction": 1, "pair": [3, 4], "flags": 2, "tcpNumber": 7,
//    "states": [4, 4], "dpi": "TLS,2:303", "exported": 9}
//
// The addresses choose the area's layout (IPv4 or IPv6); without addresses a
// family of 28 chooses IPv6.  The family defaults to 2 or 28 by the
// addresses, the ethertype to 0x0800 or 0x86dd, the kind to 2 (ended flow).
// "icmp" fills the first two bytes of the source port; "states" the u16
// states of the two sides; "pair" bytes 139 and 140; "dpi" at most 24 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Sim {

inline constexpr size_t kFlowRecordSize = 246;
using FlowRecordBytes = std::array<uint8_t, kFlowRecordSize>;

FlowRecordBytes flowFromDescription(const nlohmann::json& d, const std::string& where);
nlohmann::json describeFlow(const FlowRecordBytes& record);

// A filter's "flows" (absent: none), and their form in `show`.
std::vector<FlowRecordBytes> loadFlows(const nlohmann::json& filter, const std::string& where);
nlohmann::json dumpFlows(const std::vector<FlowRecordBytes>& flows);

}  // namespace Sim
