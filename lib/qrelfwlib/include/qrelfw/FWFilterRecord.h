// FWFilterRecord_t: one filter as the kernel lists it (642 bytes, packed),
// and the 116-byte filter-list block of the filter count and list requests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall {

namespace FilterRecord {
inline constexpr size_t kSize = 642;
inline constexpr size_t kName = 0;  // char[100]
inline constexpr size_t kNameWidth = 100;
inline constexpr size_t kPort = 100;   // pyx_port_t
inline constexpr size_t kAgent = 204;  // char[100]
inline constexpr size_t kAgentWidth = 100;
inline constexpr size_t kVmUuid = 304;  // char[128]
inline constexpr size_t kVmUuidWidth = 128;
inline constexpr size_t kVnicIndex = 432;  // u32
inline constexpr size_t kFlowFlags = 436;  // u32
inline constexpr size_t kStats = 448;      // u64[20]
inline constexpr size_t kStatCount = 20;
inline constexpr size_t kServiceProfile = 608;  // char[32]
inline constexpr size_t kServiceProfileWidth = 32;
inline constexpr size_t kHash = 640;  // u16
}  // namespace FilterRecord

namespace FilterListBlock {
inline constexpr size_t kSize = 116;
inline constexpr size_t kAgent = 0;  // char[100], all zero for every agent
inline constexpr size_t kAgentWidth = 100;
inline constexpr size_t kCount = 100;       // u32
inline constexpr size_t kBufferSize = 104;  // u32
inline constexpr size_t kBuffer = 108;      // u64 address
}  // namespace FilterListBlock

// Request numbers of the filter-list requests.
inline constexpr uint32_t kReqFilterCount = 0x14;
inline constexpr uint32_t kReqFilterList = 0x15;

}  // namespace QrelFirewall
