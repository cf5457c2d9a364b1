// What the firewall module keeps per filter and in the host-wide shared
// store: rulesets with their rules, the root names, and address sets.
// Rules and addresses are held as the records the module exchanges, so a
// rule created by a request and one seeded from the host file answer alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FilterSettings.h"

namespace Sim {

inline constexpr size_t kRuleRecordSize = 330, kAddressRecordSize = 40;
using RuleRecord = std::array<uint8_t, kRuleRecordSize>;
using AddressRecord = std::array<uint8_t, kAddressRecordSize>;

// Rule types of the per-rule queries, from the rule's action.
enum class RuleType : uint32_t { Filter = 0, Snat = 1, Dnat = 2 };

// A rule's load-balancing state, as a DNAT rule's persistence keeps it.
struct SimDlbState {
  uint32_t flows = 0;
  uint32_t lastUsed = 0;  // seconds, on the host's clock
  uint16_t persistMinutes = 0;
  uint16_t family = 0;  // 1 IPv4, 2 IPv6, 0 none
  std::array<uint8_t, 16> address{};
};

struct SimRule {
  RuleRecord record{};
  // Evaluations, packets in, packets out, bytes in, bytes out.
  std::array<uint64_t, 5> stats{};
  SimDlbState dlb;

  uint32_t id() const;
  RuleType type() const;
};

struct SimRuleSet {
  std::string name;
  std::string jumpTarget;
  std::vector<SimRule> rules;
};

// Packets and bytes of one direction and verdict.
struct SimTraffic {
  uint64_t packets = 0, bytes = 0;
};

struct SimAddress {
  AddressRecord record{};
  uint8_t valid = 0;
  SimTraffic inDrop, inPass, outDrop, outPass;
  uint32_t tcpCurrent = 0, tcpHighWater = 0;
  uint64_t uptime = 0;
};

struct SimAddrSetStats {
  SimTraffic inDrop, inPass, outDrop, outPass;
  uint64_t match = 0, noMatch = 0, uptime = 0;
};

struct SimAddrSet {
  std::string name;
  std::vector<SimAddress> addresses;
  SimAddrSetStats stats;
  // Statistics collection of this set: 0 unset, 1 enabled, 2 disabled.
  uint32_t statsState = 0;

  // 1 for IP members, 2 for MAC members, 0 while empty: the kind is the
  // members', since a create carries none.
  uint32_t kind() const;
};

struct SimFirewall {
  std::vector<SimRuleSet> ruleSets;
  std::string rootLayer3, rootLayer2;
  std::vector<SimAddrSet> addrSets;
  bool sharedAddrSets = false;  // the filter's sets live in the shared store
  bool addrSetStats = true;     // statistics kept for the sets
  SimFilterSettings settings;

  SimRuleSet* findRuleSet(const std::string& name);
  SimAddrSet* findAddrSet(const std::string& name);
  bool empty() const;
};

}  // namespace Sim
