/*
 * Wraps a record in the request header, sends it to the device, logs the outcome and hands the
 * result code back unchanged.
 */
#include "service/TarnIoctl.h"

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"
#include "qrelfw/FWIoctlHeader.h"
#include "service/TarnLog.h"

namespace QrelTarn {

int TarnIoctl(int fd, uint32_t request, void* record, uint32_t length) {
  FWIoctlHeader_t header(request, length, record);
  const int rc = Platform::deviceRequest(fd, request, header.raw);
  if (rc != 0) {
    // Copied before logging, because calls made by Log may overwrite errno.
    const int error = errno;
    Log(LOG_ERR, "[ERROR] PELK ioctl failed (%u, %u): rc=%d, err=%s\n\n", static_cast<unsigned>(fd),
        request, rc, std::strerror(error));
  } else {
    Log(LOG_INFO, "[INFO] Success IOCTL  (%u, %u)\n", static_cast<unsigned>(fd), request);
  }
  return rc;
}

}  // namespace QrelTarn
