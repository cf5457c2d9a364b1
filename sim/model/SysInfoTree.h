// The simulated kernel's system-information tree: the nodes of the shared
// definitions (lib/zuksysinfo/KiqNodeDefs.def), answered from the host's
// virtual machines.
//
// It answers the system-information hypervisor calls (the interface and
// definitions checks, get and list calls) the way the client expects of a
// kernel: a list too small for the instances is answered with the number
// needed, and every length the caller gave is checked before anything is
// written.  A kernel built from other definitions reports the difference and
// numbers its nodes differently, so the client has to remap them.  There are
// no loadable modules on this host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "zuksysinfo/Kiq.h"

namespace Sim {

struct SysInfoVm {
  uint32_t vmId = 0;
  int32_t cartelId = 0;
  std::string name;
  uint32_t vcpus = 1;
  bool hasGroupInfo = true;  // else reading "vmmGroupInfo" fails
  bool hasCartelId = true;   // else reading "guxCartelID" fails
};

// The kernel's side of the version checks.
struct SysInfoKernel {
  bool otherDefinitions = false;
  uint32_t interfaceChecksum = kKiqSyscallApiChecksum;
  std::optional<std::string> versionText;  // else SysInfoTree::kVersionText
};

class SysInfoTree {
 public:
  // The kernel's build-date text, as the definitions check returns it.
  static constexpr const char* kVersionText = "Nov 30 2026 08:15:00";

  SysInfoTree(std::vector<SysInfoVm> vms, SysInfoKernel kernel)
      : vms_(std::move(vms)), kernel_(std::move(kernel)) {}

  // A malformed answer for fault injection: the list call reports this many
  // instances as listed, whatever the list holds.
  std::optional<int64_t> listedCountOverride;

  static bool handles(uint32_t call);
  void hypervisorCall(Platform::HvCall& call) const;

  uint32_t kernelIdOf(uint32_t compiled) const;
  uint32_t compiledIdOf(uint32_t kernel) const;

 private:
  void interfaceChecksum(Platform::HvCall& c) const;
  void definitionsVersion(Platform::HvCall& c) const;
  void get(Platform::HvCall& c) const;
  void list(Platform::HvCall& c) const;
  const SysInfoVm* vmOf(const std::vector<uint8_t>& params) const;

  std::vector<SysInfoVm> vms_;
  SysInfoKernel kernel_;
};

}  // namespace Sim
