// What the firewall module keeps for flow collection and the settings the
// front end reaches by direct request: flow configurations (host-wide and per
// filter) with their exclusion records, event thresholds, GRE entries and the
// IP discovery of each filter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct HostState;
struct SimFilter;

inline constexpr size_t kFlowExclusionSize = 162;
inline constexpr size_t kMaxFlowExclusions = 1024;
using FlowExclusionRecord = std::array<uint8_t, kFlowExclusionSize>;

struct SimFlowConfig {
  uint32_t flags = 0;
  std::vector<FlowExclusionRecord> records;
};

struct SimThresholds {
  uint8_t cpu = 0, cpuUsage = 0, memory = 0;
  uint32_t cps = 0;
};

inline constexpr size_t kGreEntrySize = 30;
using GreEntry = std::array<uint8_t, kGreEntrySize>;

inline constexpr size_t kDiscoveredIpSize = 26;
using DiscoveredIp = std::array<uint8_t, kDiscoveredIpSize>;

struct SimIpDiscovery {
  uint32_t features = 0;
  uint64_t adds = 0, deletes = 0, lastUpdate = 0;
  std::vector<DiscoveredIp> entries;
};

struct SimFlowState {
  SimFlowConfig hostWide;
  // By the filter's name as the module holds it.
  std::map<std::string, SimFlowConfig> perFilter;
  std::map<std::string, SimIpDiscovery> discovery;
  SimThresholds thresholds;
  std::vector<GreEntry> greEntries;
  // What the heap-statistics script prints; none: the script is absent.
  std::optional<std::string> heapStats;
};

// The active filter of that name (any case), or null.
SimFilter* findActiveFilter(HostState& state, const std::string& name);

}  // namespace Sim
