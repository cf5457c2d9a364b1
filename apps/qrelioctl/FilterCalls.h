// The hypervisor calls of addfilter and deletefilter: a per-vNIC filter of
// the packet-filter framework is created or destroyed by one call and
// activated or deactivated by another.  Each returns the call's status (0
// for success); a failed system call's error number goes to errno.
#pragma once

#include <cstdint>

namespace Qrelioctl {

struct FilterTarget {
  int32_t worldId = 0;
  int32_t vnicIndex = 0;
  int32_t filterIndex = 0;
};

// Create (the configuration names an agent) or destroy (it names none); the
// configuration's first `length` bytes travel.
uint32_t CreateOrDestroyFilter(const FilterTarget& target, const uint8_t* config, uint32_t length);
uint32_t ActivateOrDeactivateFilter(const FilterTarget& target);

}  // namespace Qrelioctl
