// The hypervisor's filter calls: 0x43e creates a filter on a vNIC (the
// configuration names its agent) or, with no agent named, destroys it;
// 0x43d then activates the created filter or finishes the destruction.
// Only active filters are listed by the firewall device, so a created filter
// shows once it is activated and a destroyed one is gone once deactivated.
//
// A failed call answers the error number as its status, and as its error.
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

// PortsiftFilterConfig_t, as the model reads it.
constexpr size_t kAgentWidth = 40;
constexpr size_t kParamCount = 40;
constexpr size_t kPolicy = 44;
constexpr size_t kSlots = 48;
constexpr size_t kSlotSize = 260;
constexpr size_t kSlotText = 4;
constexpr size_t kSlotTextWidth = 256;
constexpr uint32_t kMaxParams = 16;

void fail(Platform::HvCall& c, int err) {
  c.status = static_cast<uint32_t>(err);
  c.error = err;
}

bool valuesThen(const Platform::HvCall& c, size_t values, bool withBuffer) {
  if (c.args.size() != values + (withBuffer ? 1 : 0)) return false;
  for (size_t i = 0; i < values; ++i)
    if (c.args[i].kind != Platform::HvArg::Value) return false;
  return !withBuffer || c.args[values].kind == Platform::HvArg::In;
}

struct Target {
  uint32_t world, vnic, slot;
};

Target targetOf(const Platform::HvCall& c) {
  return {static_cast<uint32_t>(c.args[0].value), static_cast<uint32_t>(c.args[1].value),
          static_cast<uint32_t>(c.args[2].value)};
}

SimFilter* findFilter(HostState& s, const Target& t) {
  for (SimFilter& f : s.filters)
    if (f.worldId == t.world && f.vnicIndex == t.vnic && f.slot == t.slot) return &f;
  return nullptr;
}

// The configuration must be exactly its header and the slots it counts,
// each slot numbered in order with a terminated text.
bool configValid(const std::vector<uint8_t>& config) {
  if (config.size() < kSlots) return false;
  const uint32_t count = Bytes::get32(config, kParamCount);
  if (count > kMaxParams || config.size() != kSlots + kSlotSize * count) return false;
  if (Bytes::get32(config, kPolicy) > 1) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kSlots + kSlotSize * i;
    if (Bytes::get32(config, at) != i) return false;
    if (Bytes::text(config, at + kSlotText, kSlotTextWidth).size() >= kSlotTextWidth) return false;
  }
  return Bytes::text(config, 0, kAgentWidth).size() < kAgentWidth;
}

void createOrDestroy(SimHost& host, Platform::HvCall& c) {
  if (!valuesThen(c, 3, true) || !configValid(c.args[3].data)) return fail(c, EINVAL);
  const Target t = targetOf(c);
  HostState& s = host.state();
  const std::string agent = Bytes::text(c.args[3].data, 0, kAgentWidth);
  SimFilter* existing = findFilter(s, t);
  if (agent.empty()) {
    // Destroying again is harmless: a deactivation that failed can be retried.
    if (existing == nullptr) return fail(c, ENOENT);
    existing->destroying = true;
    return;
  }
  if (existing != nullptr) return fail(c, EEXIST);
  for (const SimVm& vm : s.vms) {
    if (vm.worldId != t.world) continue;
    for (const SimVnic& vnic : vm.vnics) {
      if (vnic.index != t.vnic) continue;
      SimFilter f;
      f.agent = agent;
      f.worldId = t.world;
      f.vnicIndex = t.vnic;
      f.slot = t.slot;
      f.vmUuid = vm.uuid;
      f.name = defaultFilterName(t.world, t.vnic, agent, t.slot);
      f.active = false;
      s.filters.push_back(f);
      return;
    }
  }
  fail(c, ENOENT);
}

void activateOrDeactivate(SimHost& host, Platform::HvCall& c) {
  if (!valuesThen(c, 3, false)) return fail(c, EINVAL);
  HostState& s = host.state();
  SimFilter* f = findFilter(s, targetOf(c));
  if (f == nullptr) return fail(c, ENOENT);
  if (f->destroying) {
    removeFilter(s, static_cast<size_t>(f - s.filters.data()));
    return;
  }
  if (f->active) return fail(c, EALREADY);
  f->active = true;
}

}  // namespace

void registerFilterCallHandlers(SimHost& host) {
  host.registerHypervisor(0x43e, createOrDestroy);
  host.registerHypervisor(0x43d, activateOrDeactivate);
}

}  // namespace Sim
