// Direct requests on the firewall device (and the filter-table device).
//
// OpenDevice, SendIoctl, SendRequest, SendOnlyRequest and CloseDevice end the process with
// status 1 when the device call fails, after one "ERROR: " line; a handler
// never sees a failed device call through them.  They do not look at the
// kernel's status word: every caller checks it and prints its own message.
#pragma once

#include <cstdint>

#include "Requests.h"
#include "qrelfw/FWIoctlHeader.h"

namespace Qrelioctl {

inline constexpr const char* kFirewallDevice = "/dev/qrel";
inline constexpr const char* kFilterTableDevice = "/dev/portsifttbl";

int OpenDevice(const char* path);
void SendIoctl(int devId, unsigned request, FWIoctlHeader_t* header);
void CloseDevice(int devId);

// Sends `request` with a header over `block`, whose length word is `length`;
// the kernel's status word.
int32_t SendRequest(int devId, FirewallRequest request, void* block, uint32_t length);
// The same as the only request of a command: the firewall device is opened
// for it and closed after it.
int32_t SendOnlyRequest(FirewallRequest request, void* block, uint32_t length);

// A request on the filter-table device, whose argument is the block itself.
// It does not end the process: what the device call returns (negative, with
// errno set, when it failed), for the command that reports that its own way.
int TryTableRequest(int devId, TableRequest request, void* block);

// After a failed device call (errno): its "ERROR: " line, the device
// closed, status 1.
[[noreturn]] void EndAfterFailedRequest(int devId, unsigned request);

}  // namespace Qrelioctl
