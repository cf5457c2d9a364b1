// Printing a flow configuration: the flags word and its exclusion records,
// shared by getflowexclusion (from the kernel) and loadflowexclusion (from
// the daemon's file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qrelioctl {

// The flags word of a flow configuration.
namespace FlowFlags {
constexpr uint32_t kCollectionOff = 1u << 0, kNonIpL2Off = 1u << 1, kL2Off = 1u << 2,
                   kDropsOff = 1u << 3, kAggregation = 1u << 31;
}  // namespace FlowFlags

// "Global flow collection" and the three other collection lines.
void PrintFlowCollection(uint32_t flags);
// The count line and the `count` records of 162 bytes, short or long.
void PrintFlowExclusions(const uint8_t* records, size_t count, bool longFormat);
// "Aggregate flows" and, when on, each aggregation choice.
void PrintFlowAggregation(uint32_t flags);

}  // namespace Qrelioctl
