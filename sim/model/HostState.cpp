/*
 * Builds the host state from a JSON description, dumps it back as JSON and removes filters from
 * it. Loading walks VMs, their vNICs and their filters, but stores all filters in one flat list on
 * the state, each carrying its VM's uuid and its vNIC index so it can be matched to a port later.
 * The order of that list matters, since removeFilter treats a port's first active filter as the
 * holder of its rules. Any refused field throws, so a caller never receives a half-loaded state.
 */
#include "HostState.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "FlowRecordDescription.h"
#include "HostFields.h"

namespace Sim {

// The text is 32 digits and 15 separators, 47 characters, which fits the buffer with its
// terminator.
std::string uuidSpaced(const Uuid& u) {
  char buf[64];
  std::snprintf(buf, sizeof buf,
                "%02x %02x %02x %02x %02x %02x %02x %02x-%02x %02x %02x %02x %02x %02x %02x %02x",
                u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12],
                u[13], u[14], u[15]);
  return buf;
}

std::string uuidCanonical(const Uuid& u) {
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
                u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
                u[15]);
  return buf;
}

// Dashes and spaces are skipped wherever they stand, so only the 32 hex digits count. On false,
// out is unchanged.
bool parseUuid(const std::string& text, Uuid& out) {
  std::string hex;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      hex.push_back(c);
    } else if (c != '-' && c != ' ') {
      return false;
    }
  }
  if (hex.size() != 32) return false;
  // Two digits make one byte: "4f" at positions 0 and 1 becomes out[0] = 0x4f. The digits were
  // checked above, so stoul cannot throw here.
  for (size_t i = 0; i < 16; ++i)
    out[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return true;
}

// World 1001, vNIC 0, agent ostrel-sfw and slot 2 give nic-1001-eth0-ostrel-sfw.2.
std::string defaultFilterName(uint32_t worldId, uint32_t vnicIndex, const std::string& agent,
                              uint32_t slot) {
  return "nic-" + std::to_string(worldId) + "-eth" + std::to_string(vnicIndex) + "-" + agent + "." +
         std::to_string(slot);
}

namespace {

using HostFields::field;

std::vector<std::string> agentsOf(const nlohmann::json& doc) {
  std::vector<std::string> agents;
  const nlohmann::json& list = HostFields::array(doc, "agents", "host");
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string())
      throw std::runtime_error("host: 'agents[" + std::to_string(i) + "]' must be a text");
    agents.push_back(list[i].get<std::string>());
  }
  return agents;
}

void loadSysInfoIdentity(const nlohmann::json& jvm, size_t position, const std::string& where,
                         SimVm& vm) {
  // The default depends on the VM's place in the list: the third VM, at position 2, gets 102.
  vm.vmId = field<uint32_t>(jvm, "vmId", static_cast<uint32_t>(100 + position), where);
  // Falls back to the world id, so vm.worldId must be set before this function is called.
  vm.cartelId = field<int32_t>(jvm, "cartelId", static_cast<int32_t>(vm.worldId), where);
  vm.vcpus = field<uint32_t>(jvm, "vcpus", 1, where);
  // Listed names clear the matching flag; other entries are ignored without an error.
  for (const auto& leaf : HostFields::array(jvm, "sysInfoMissing", where)) {
    if (leaf == "vmmGroupInfo") vm.hasGroupInfo = false;
    if (leaf == "guxCartelID") vm.hasCartelId = false;
  }
}

// Copies the identity of the VM and vNIC into the filter, which keeps no link to either. The clock
// is passed on to the firewall loader.
SimFilter loadFilter(const nlohmann::json& jf, const SimVm& vm, const SimVnic& vnic, uint32_t clock,
                     const std::string& where) {
  SimFilter filter;
  filter.agent = field<std::string>(jf, "agent", "ostrel-sfw", where);
  filter.slot = field<uint32_t>(jf, "slot", 2, where);
  filter.worldId = vm.worldId;
  filter.vmUuid = vm.uuid;
  filter.vnicIndex = vnic.index;
  // The default name is built from the agent and slot, so both must be read before it.
  filter.name = field<std::string>(
      jf, "name", defaultFilterName(vm.worldId, vnic.index, filter.agent, filter.slot), where);
  filter.flowFlags = field<uint32_t>(jf, "flowFlags", 0, where);
  filter.hash = field<uint16_t>(jf, "hash", 0, where);
  filter.serviceProfile = field<std::string>(jf, "serviceProfile", "", where);
  filter.exportVersion = field<int32_t>(jf, "exportVersion", 0, where);
  const nlohmann::json& stats = HostFields::array(jf, "stats", where);
  // Bounds the writes into the fixed array below; a shorter list leaves the remaining stats at 0.
  if (stats.size() > filter.stats.size())
    throw std::runtime_error(where + ": 'stats' must be an array of at most 20 numbers");
  for (size_t i = 0; i < stats.size(); ++i)
    filter.stats[i] = HostFields::integer<uint64_t>(stats[i], where, "stats");
  filter.firewall = loadFirewall(jf, clock, where);
  filter.flows = loadFlows(jf, where);
  return filter;
}

}  // namespace

HostState loadHostDescription(const nlohmann::json& doc) {
  if (!doc.is_object()) throw std::runtime_error("host description: not a JSON object");
  HostState state;
  state.agents = agentsOf(doc);
  const std::string definitions = field<std::string>(doc, "kernelDefinitions", "same", "host");
  if (definitions != "same" && definitions != "other")
    throw std::runtime_error("host: 'kernelDefinitions' must be \"same\" or \"other\"");
  state.otherKernelDefinitions = definitions == "other";
  // Set only when the key exists, so an absent checksum stays distinct from a given 0.
  if (doc.contains("interfaceChecksum"))
    state.interfaceChecksum = field<uint32_t>(doc, "interfaceChecksum", 0, "host");
  if (doc.contains("kernelVersion"))
    state.kernelVersion = field<std::string>(doc, "kernelVersion", "", "host");
  loadFirewallDescription(doc, state);
  const nlohmann::json& vms = HostFields::array(doc, "vms", "host");
  for (size_t v = 0; v < vms.size(); ++v) {
    const auto& jvm = vms[v];
    const std::string where = "vms[" + std::to_string(v) + "]";
    SimVm vm;
    vm.name = field<std::string>(jvm, "name", "vm-" + std::to_string(v), where);
    vm.worldId = field<uint32_t>(jvm, "worldId", 0, where);
    std::string uuid = field<std::string>(jvm, "uuid", "", where);
    // One unreadable uuid aborts the whole load, because filters are tied to their VM by it.
    if (!parseUuid(uuid, vm.uuid)) throw std::runtime_error(where + ": bad uuid '" + uuid + "'");
    loadSysInfoIdentity(jvm, v, where, vm);
    const nlohmann::json& vnics = HostFields::array(jvm, "vnics", where);
    for (size_t n = 0; n < vnics.size(); ++n) {
      const auto& jn = vnics[n];
      const std::string nwhere = where + ".vnics[" + std::to_string(n) + "]";
      SimVnic vnic;
      // Defaults to the position in the list. The interface name follows the resulting index, not
      // the position: an index of 3 gives eth3.
      vnic.index = field<uint32_t>(jn, "index", static_cast<uint32_t>(n), nwhere);
      vnic.interfaceName =
          field<std::string>(jn, "interface", "eth" + std::to_string(vnic.index), nwhere);
      const nlohmann::json& filters = HostFields::array(jn, "filters", nwhere);
      for (size_t f = 0; f < filters.size(); ++f) {
        const std::string fwhere = nwhere + ".filters[" + std::to_string(f) + "]";
        // Appending here orders the host's filters by VM, then vNIC, then position in the
        // description.
        state.filters.push_back(loadFilter(filters[f], vm, vnic, state.clock, fwhere));
      }
      vm.vnics.push_back(vnic);
    }
    state.vms.push_back(std::move(vm));
  }
  loadServiceDescription(doc, state);
  loadFilterTables(doc, state);
  loadFlowDescription(doc, state);
  return state;
}

// The result is a view of the state, not an input for loadHostDescription: filters stand in a list
// of their own here, while the loader expects them under each vNIC.
nlohmann::json dumpHostState(const HostState& state) {
  nlohmann::json doc;
  doc["agents"] = state.agents;
  doc["vms"] = nlohmann::json::array();
  for (const auto& vm : state.vms) {
    nlohmann::json jvm = {
        {"name", vm.name}, {"worldId", vm.worldId}, {"uuid", uuidCanonical(vm.uuid)}};
    doc["vms"].push_back(jvm);
  }
  doc["filters"] = nlohmann::json::array();
  for (const auto& f : state.filters) {
    doc["filters"].push_back({{"name", f.name},
                              {"agent", f.agent},
                              {"worldId", f.worldId},
                              {"vnicIndex", f.vnicIndex},
                              {"flowFlags", f.flowFlags},
                              {"hash", f.hash},
                              {"serviceProfile", f.serviceProfile},
                              {"active", f.active},
                              {"exportVersion", f.exportVersion}});
    // back() is the entry pushed just above; the key is left out when the filter has no flows.
    if (!f.flows.empty()) doc["filters"].back()["flows"] = dumpFlows(f.flows);
  }
  dumpServiceState(state, doc);
  dumpFilterTables(state, doc);
  dumpFirewallState(state, doc);
  dumpFlowState(state, doc);
  return doc;
}

namespace {

// A port is a VM, a vNIC index and an agent, with the agent compared regardless of case.
bool samePort(const SimFilter& a, const SimFilter& b) {
  return a.vmUuid == b.vmUuid && a.vnicIndex == b.vnicIndex &&
         strcasecmp(a.agent.c_str(), b.agent.c_str()) == 0;
}

}  // namespace

// An index outside the list throws std::out_of_range from at(). Take filters 0 and 2 active on one
// port: removing 0 hands its firewall to 2, while removing 2 moves nothing, as 0 is the holder.
void removeFilter(HostState& state, size_t index) {
  std::vector<SimFilter>& filters = state.filters;
  SimFilter& gone = filters.at(index);
  if (gone.active) {
    const auto first = std::find_if(filters.begin(), filters.end(), [&](const SimFilter& f) {
      return f.active && samePort(f, gone);
    });
    // The search always finds something, since the active filter being removed matches itself;
    // that makes first + 1 a valid start below.
    if (first - filters.begin() == static_cast<std::ptrdiff_t>(index)) {
      const auto next = std::find_if(first + 1, filters.end(), [&](const SimFilter& f) {
        return f.active && samePort(f, gone);
      });
      // Without a successor the firewall state goes away with the filter.
      if (next != filters.end()) next->firewall = std::move(gone.firewall);
    }
  }
  // Comes last because gone refers into this vector, and erasing shifts later filters down by one,
  // so indexes held by a caller change.
  filters.erase(filters.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace Sim
