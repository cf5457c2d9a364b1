// The firewall device's flow requests and their blocks.
//
// Request 22 reads a filter's flow records in two phases: the first asks for
// the three record counts, the second hands a buffer sized for them, which
// the kernel fills with a 20-byte header and then the 246-byte records.
// Requests 25 and 26 write and read a filter's flow configuration block,
// request 27 sets a filter's collection flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall {

inline constexpr uint32_t kReqFlowRecords = 22;
inline constexpr uint32_t kReqSetFlowConfig = 25;
inline constexpr uint32_t kReqGetFlowConfig = 26;
inline constexpr uint32_t kReqSetFlowCollection = 27;

// FWFlowQuery_t, the block of request 22.
namespace FlowQuery {
inline constexpr size_t kSize = 226;
inline constexpr size_t kFilterName = 0;  // char[100]; also read as an agent
inline constexpr size_t kFilterNameWidth = 100;
inline constexpr size_t kPort = 100;           // pyx_port_t
inline constexpr size_t kPhase = 200;          // u8: 1 counts, 2 records
inline constexpr size_t kKeep = 201;           // u8
inline constexpr size_t kBufferSize = 202;     // u32
inline constexpr size_t kBuffer = 206;         // u64 address
inline constexpr size_t kActiveCount = 214;    // u32: active layer-3/4 records
inline constexpr size_t kInactiveCount = 218;  // u32: active layer 2 and ended layer-3/4
inline constexpr size_t kDropCount = 222;      // u32: dropped at layer 2, 3 or 4
inline constexpr uint8_t kPhaseCounts = 1;
inline constexpr uint8_t kPhaseRecords = 2;
// The records in the receive buffer follow a header the reader skips.
inline constexpr size_t kBufferHeader = 20;
}  // namespace FlowQuery

// FWFlowConfig_t, the block of requests 25, 26 and 27.
namespace FlowConfig {
inline constexpr size_t kSize = 116;
inline constexpr size_t kFilterName = 0;  // char[100]
inline constexpr size_t kFilterNameWidth = 100;
inline constexpr size_t kFlags = 100;       // u32; bit 0 set: collection off
inline constexpr size_t kDataLength = 104;  // u32
inline constexpr size_t kData = 108;        // u64 address
// A read attaches room for this many exclusion records.
inline constexpr size_t kExclusionSlots = 1024;
}  // namespace FlowConfig

}  // namespace QrelFirewall
