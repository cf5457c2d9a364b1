// The system-information hypervisor calls, answered from the host's virtual
// machines.  A VM's description may name its system-information identity:
// "vmId" (default 100 + its position) and "cartelId" (default its world id),
// and "vcpus" (default 1); "sysInfoMissing" lists leaves the kernel cannot
// read for it ("vmmGroupInfo", "guxCartelID").  The host's
// "kernelDefinitions": "other" makes the kernel's definitions differ from the
// client's; "interfaceChecksum" and "kernelVersion" replace what the kernel
// answers to the interface and definitions checks.
//
// Faults (device "hv"): "count N" on call 0x4AD makes the next list answer
// report N instances listed, whatever the list can hold.
#include <initializer_list>

#include "Handlers.h"
#include "SimHost.h"
#include "SysInfoTree.h"

namespace Sim {

namespace {

std::vector<SysInfoVm> sysInfoVms(const HostState& state) {
  std::vector<SysInfoVm> vms;
  for (const SimVm& vm : state.vms) {
    SysInfoVm s;
    s.vmId = vm.vmId;
    s.cartelId = vm.cartelId;
    s.vcpus = vm.vcpus;
    s.name = vm.name;
    s.hasGroupInfo = vm.hasGroupInfo;
    s.hasCartelId = vm.hasCartelId;
    vms.push_back(s);
  }
  return vms;
}

SysInfoKernel kernelOf(const HostState& state) {
  SysInfoKernel kernel;
  kernel.otherDefinitions = state.otherKernelDefinitions;
  if (state.interfaceChecksum) kernel.interfaceChecksum = *state.interfaceChecksum;
  kernel.versionText = state.kernelVersion;
  return kernel;
}

void answer(SimHost& host, Platform::HvCall& call) {
  SysInfoTree tree(sysInfoVms(host.state()), kernelOf(host.state()));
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
