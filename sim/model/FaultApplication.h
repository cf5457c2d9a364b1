// Applying the pending faults to one request or hypervisor call, before its
// handler runs.
#pragma once

#include "Faults.h"
#include "SimRequest.h"

namespace Sim {

// The request whose operation byte opcode faults match, as a library
// message's opcode.
inline constexpr uint32_t kIpDiscoveryQuery = 30;
inline constexpr size_t kIpDiscoveryOperation = 100;

// Takes the faults of this request.  True when a fault has answered it
// (errno E fails the call, status S answers S) and the handler must not run;
// otherwise the faults that shape the answer are set on the request.
bool applyDeviceFaults(FaultList& faults, SimRequest& req);

// Device "hv": errno E fails the call as a failed system call does (status
// -1, error E), status S answers S.  True when a fault has answered it.
bool applyHypervisorFaults(FaultList& faults, Platform::HvCall& call);

}  // namespace Sim
