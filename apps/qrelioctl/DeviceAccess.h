// Direct requests on the firewall device (and the filter-table device).
//
// OpenDevice, SendIoctl and CloseDevice end the process with status 1 when the
// device call fails, after one "ERROR: " line; a handler never sees a failed
// device call.  SendIoctl does not look at the kernel's status word: every
// caller checks it and prints its own message.
#pragma once

#include "qrelfw/FWIoctlHeader.h"

namespace Qrelioctl {

inline constexpr const char* kFirewallDevice = "/dev/qrel";
inline constexpr const char* kFilterTableDevice = "/dev/portsifttbl";

int OpenDevice(const char* path);
void SendIoctl(int devId, unsigned request, FWIoctlHeader_t* header);
void CloseDevice(int devId);

// A request on the filter-table device, whose argument is the request block
// itself; fails like SendIoctl.
void SendTableRequest(int devId, unsigned request, void* block);

}  // namespace Qrelioctl
