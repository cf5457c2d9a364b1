// Finding filters in the kernel by name, and the agent a filter belongs to.
#pragma once

#include <cstddef>

#include "qrelfw/FWPyxPort.h"

namespace Qrelioctl {

inline constexpr const char* kSharedAddrSetPrefix = "shared-addrset-filter-";
inline constexpr const char* kDefaultAgent = "ostrel-sfw";

enum GetFiltersMode { kListFilters = 0, kLookupFilter = 1 };

// Derives the agent from a filter name such as nic-1234-eth0-ostrel-sfw.2
// (gives ostrel-sfw) into a 100-byte buffer.  0 on success, 1 on failure.
int GetAgentFromFilter(const char* filterName, size_t nameLength, char* agent);

// Mode 0 lists the filters (of one agent, or of all when agent is null);
// mode 1 finds `filterName` and fills `port`.  0 on success, 1 on failure
// after an "ERROR: " line.
int GetFilters(int mode, const char* agent, const char* filterName, pyx_port_t* port,
               bool withStats);

// Points `port` at the host-wide shared address-set store (the all-ff vNIC
// with index 0xFFFFFF); the agent is left as it is.
void UseSharedAddrSetPort(pyx_port_t* port);

}  // namespace Qrelioctl
