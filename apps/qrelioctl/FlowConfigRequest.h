// The block of the flow configuration requests 25 and 26: the filter name
// (empty for the host-wide configuration), the flags word, the length in
// bytes of the exclusion records and their address.
#pragma once

#include <cstddef>

namespace Qrelioctl::FlowConfigRequest {

constexpr size_t kFilter = 0, kFlags = 100, kLength = 104, kRecords = 108;

}  // namespace Qrelioctl::FlowConfigRequest
