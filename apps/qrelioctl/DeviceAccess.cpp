/*
 * Sends requests to a device through the Platform layer and ends the process when a device call
 * fails. SendRequest wraps the caller's block in a header and returns the status word found there
 * afterwards; SendOnlyRequest puts an open and a close around it. TryTableRequest passes the block
 * without a header and leaves failure to its caller.
 */
#include "DeviceAccess.h"

#include <fcntl.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "StandardOutput.h"
#include "platform/Platform.h"

namespace Qrelioctl {

int OpenDevice(const char* path) {
  int fd = Platform::deviceOpen(path, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: failed to open device %s: %s\n", path, std::strerror(errno));
    EndCommand(1);
  }
  return fd;
}

void EndAfterFailedRequest(int devId, unsigned request) {
  // Saved first, because the stream calls below can change errno.
  int err = errno;
  std::fflush(stdout);  // what the command printed before comes first
  std::fprintf(stderr, "ERROR: ioctl cmd %u failed on device %d: %s\n", request, devId,
               std::strerror(err));
  // Closed directly, since CloseDevice would print a second error line if the close failed too.
  Platform::deviceClose(devId);
  EndCommand(1);
}

void SendIoctl(int devId, unsigned request, FWIoctlHeader_t* header) {
  assert(devId >= 0);
  if (Platform::deviceRequest(devId, request, header) < 0) EndAfterFailedRequest(devId, request);
}

int32_t SendRequest(int devId, FirewallRequest request, void* block, uint32_t length) {
  FWIoctlHeader_t header(HeaderCommandWord(request), length, block);
  SendIoctl(devId, request, &header);
  return header.status();
}

int32_t SendOnlyRequest(FirewallRequest request, void* block, uint32_t length) {
  int fd = OpenDevice(kFirewallDevice);
  int32_t status = SendRequest(fd, request, block, length);
  CloseDevice(fd);
  return status;
}

int TryTableRequest(int devId, TableRequest request, void* block) {
  assert(devId >= 0);
  return Platform::deviceRequest(devId, request, block);
}

void CloseDevice(int devId) {
  // -1 means that no device is open, so there is nothing to close.
  if (devId == -1) return;
  if (Platform::deviceClose(devId) != 0) {
    std::fprintf(stderr, "ERROR: failed to close device descriptor %d: %s\n", devId,
                 std::strerror(errno));
    EndCommand(1);
  }
}

}  // namespace Qrelioctl
