// The simulated host's state: what the kernel module, the filter framework
// and the hypervisor hold.  Seeded from a host description file (JSON) and
// changed by the requests the model answers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "FirewallState.h"
#include "FlowState.h"

namespace Sim {

using Uuid = std::array<uint8_t, 16>;

struct SimFilter {
  std::string name;
  std::string agent;
  uint32_t worldId = 0;
  Uuid vmUuid{};
  uint32_t vnicIndex = 0;
  uint32_t slot = 0;
  uint32_t flowFlags = 0;
  std::array<uint64_t, 20> stats{};
  std::string serviceProfile;
  uint16_t hash = 0;
  bool active = true;
  bool destroying = false;  // destroyed by the hypervisor, gone once deactivated
  int32_t exportVersion = 0;
  SimFirewall firewall;
  // The flows request 22 returns, in order; a read that does not keep them
  // takes the returned ones away.
  std::vector<std::array<uint8_t, 246>> flows;
};

struct SimVnic {
  uint32_t index = 0;
  std::string interfaceName;
};

struct SimVm {
  std::string name;
  uint32_t worldId = 0;
  Uuid uuid{};
  std::vector<SimVnic> vnics;
  // The VM in the system-information tree.
  uint32_t vmId = 0;
  int32_t cartelId = 0;
  uint32_t vcpus = 1;
  bool hasGroupInfo = true;  // else the kernel cannot read its "vmmGroupInfo"
  bool hasCartelId = true;   // nor its "guxCartelID"
};

// A service instance or profile as the module holds it: the record it was
// given (the kernel's own fields are filled in when it is listed).
struct SimServiceInstance {
  std::string id;
  std::vector<uint8_t> record;
  bool markedForDeletion = false;
};

struct SimServiceProfile {
  std::string filter;
  std::string instanceId;
  std::vector<uint8_t> record;
};

// The filter framework's include and exclude tables of one agent; each entry
// is kept as its bytes (type, u16 payload length, payload).
struct SimFilterTables {
  std::vector<std::vector<uint8_t>> include;
  std::vector<std::vector<uint8_t>> exclude;
};

struct HostState {
  std::vector<SimVm> vms;
  std::vector<SimFilter> filters;
  std::vector<std::string> agents;
  // "kernelDefinitions": "other": the system-information definitions differ
  // from the client's.
  bool otherKernelDefinitions = false;
  // What the system-information interface answers: its checksum and the
  // kernel's version text (defaults: the client's checksum, SysInfoTree's text).
  std::optional<uint32_t> interfaceChecksum;
  std::optional<std::string> kernelVersion;
  std::vector<SimServiceInstance> instances;
  std::vector<SimServiceProfile> profiles;
  std::map<std::string, SimFilterTables> filterTables;
  // The host-wide address sets that filters share.
  SimFirewall sharedStore;
  // The module's time in seconds, pinned by the host file.
  uint32_t clock = 1000000;
  // The last transaction id a create answered.
  uint32_t transactionId = 0;
  // The module's own log levels, module-wide: data path and control path.
  std::array<uint32_t, 2> kernelLogLevels{};
  SimFlowState flow;
};

// Text forms the hypervisor uses for UUIDs.
// Removes the filter at `index`.  The kernel keeps rulesets and address
// sets per port (vNIC and agent), in the port's first active filter: while
// another active filter of the port stays, that one takes them over.
void removeFilter(HostState& state, size_t index);

std::string uuidSpaced(const Uuid& u);
std::string uuidCanonical(const Uuid& u);
// Accepts the canonical (8-4-4-4-12), spaced or plain 32-hex-digit forms.
bool parseUuid(const std::string& text, Uuid& out);

// Default filter name: nic-<world id>-eth<vNIC index>-<agent>.<slot>
std::string defaultFilterName(uint32_t worldId, uint32_t vnicIndex, const std::string& agent,
                              uint32_t slot);

// Builds the state from a host description; throws std::runtime_error with a
// message naming the offending field.
HostState loadHostDescription(const nlohmann::json& doc);
nlohmann::json dumpHostState(const HostState& state);

// The parts of the description that ServiceState.cpp and FilterTableState.cpp
// read and show.
void loadServiceDescription(const nlohmann::json& doc, HostState& state);
void dumpServiceState(const HostState& state, nlohmann::json& doc);
void loadFilterTables(const nlohmann::json& doc, HostState& state);
void dumpFilterTables(const HostState& state, nlohmann::json& doc);
// The firewall state (FirewallHostFile.cpp): per filter, and the host's.
SimFirewall loadFirewall(const nlohmann::json& filter, uint32_t clock, const std::string& where);
void loadFirewallDescription(const nlohmann::json& doc, HostState& state);
void dumpFirewallState(const HostState& state, nlohmann::json& doc);
// Flow configurations, thresholds, GRE entries, IP discovery (FlowHostFile.cpp).
void loadFlowDescription(const nlohmann::json& doc, HostState& state);
void dumpFlowState(const HostState& state, nlohmann::json& doc);

}  // namespace Sim
