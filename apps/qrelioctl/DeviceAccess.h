// Direct requests on the firewall device (and the filter-table device).
//
// OpenDevice, SendIoctl and CloseDevice end the process with status 1 when the
// device call fails, after one "ERROR: " line; a handler never sees a failed
// device call.  SendIoctl does not look at the kernel's status word: every
// caller checks it and prints its own message.
#pragma once

#include "kernel/QrelIoctlHeader.h"

namespace Qrelioctl {

inline constexpr const char* kFirewallDevice = "/dev/qrel";

int OpenDevice(const char* path);
void SendIoctl(int devId, unsigned request, FWIoctlHeader_t* header);
void CloseDevice(int devId);

}  // namespace Qrelioctl
