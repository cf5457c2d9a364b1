#include "DeviceAccess.h"

#include <fcntl.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace Qrelioctl {

int OpenDevice(const char* path) {
  int fd = Platform::deviceOpen(path, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: failed to open device %s: %s\n", path, std::strerror(errno));
    std::exit(1);
  }
  return fd;
}

namespace {

// The request's argument is the header (firewall device) or the block itself
// (table device); a refused call ends the process alike.
void sendOrExit(int devId, unsigned request, void* argument) {
  assert(devId >= 0);
  if (Platform::deviceRequest(devId, request, argument) < 0) {
    int err = errno;
    std::fflush(stdout);  // what the command printed before comes first
    std::fprintf(stderr, "ERROR: ioctl cmd %u failed on device %d: %s\n", request, devId,
                 std::strerror(err));
    Platform::deviceClose(devId);
    std::exit(1);
  }
}

}  // namespace

void SendIoctl(int devId, unsigned request, FWIoctlHeader_t* header) {
  sendOrExit(devId, request, header);
}

void SendTableRequest(int devId, unsigned request, void* block) {
  sendOrExit(devId, request, block);
}

void CloseDevice(int devId) {
  if (devId == -1) return;
  if (Platform::deviceClose(devId) != 0) {
    std::fprintf(stderr, "ERROR: failed to close device descriptor %d: %s\n", devId,
                 std::strerror(errno));
    std::exit(1);
  }
}

}  // namespace Qrelioctl
