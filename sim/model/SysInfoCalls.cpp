// The system-information hypervisor calls, answered from the host's virtual
// machines.  A VM's description may name its system-information identity:
// "vmId" (default 100 + its position) and "cartelId" (default its world id),
// and "vcpus" (default 1); "sysInfoMissing" lists leaves the kernel cannot
// read for it ("vmmGroupInfo", "guxCartelID").  The host's
// "kernelDefinitions": "other" makes the kernel's definitions differ from the
// client's.
//
// Faults (device "hv"): "count N" on call 0x4AD makes the next list answer
// report N instances listed, whatever the list can hold.
#include <initializer_list>

#include "Handlers.h"
#include "SimHost.h"
#include "SysInfoTree.h"

namespace Sim {

namespace {

uint32_t numberOr(const nlohmann::json& obj, const char* key, uint32_t fallback) {
  if (!obj.is_object() || !obj.contains(key) || !obj.at(key).is_number_integer()) return fallback;
  return static_cast<uint32_t>(obj.at(key).get<int64_t>());
}

std::vector<SysInfoVm> sysInfoVms(const HostState& state) {
  std::vector<SysInfoVm> vms;
  for (size_t i = 0; i < state.vms.size(); ++i) {
    const SimVm& vm = state.vms[i];
    SysInfoVm s;
    s.vmId = numberOr(vm.raw, "vmId", static_cast<uint32_t>(100 + i));
    s.cartelId = static_cast<int32_t>(numberOr(vm.raw, "cartelId", vm.worldId));
    s.vcpus = numberOr(vm.raw, "vcpus", 1);
    s.name = vm.name;
    if (vm.raw.is_object() && vm.raw.contains("sysInfoMissing") &&
        vm.raw.at("sysInfoMissing").is_array()) {
      for (const auto& leaf : vm.raw.at("sysInfoMissing")) {
        if (leaf == "vmmGroupInfo") s.hasGroupInfo = false;
        if (leaf == "guxCartelID") s.hasCartelId = false;
      }
    }
    vms.push_back(s);
  }
  return vms;
}

void answer(SimHost& host, Platform::HvCall& call) {
  SysInfoTree tree(sysInfoVms(host.state()), host.state().otherKernelDefinitions);
  if (call.call == 0x4AD) {
    if (auto f = host.faults().take(Platform::DeviceKind::Unknown, call.call, FaultKind::Count))
      tree.listedCountOverride = f->value;
  }
  tree.hypervisorCall(call);
}

}  // namespace

void registerSysInfoHandlers(SimHost& host) {
  host.registerHypervisor(0x400, answer);
  for (uint32_t call = 0x4AA; call <= 0x4B5; ++call) host.registerHypervisor(call, answer);
}

}  // namespace Sim
