/*
 * Carries messages to the kernel through a device descriptor that is opened in the constructor and
 * closed in the destructor. Each request describes the message in a small block on the stack,
 * wraps that block in a device request header and turns a negative result into an exception.
 */
#include "kernel/QrelFWIOChannelIOCTL.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "qrelfw/FWIoctlHeader.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "wire/LibraryMessageBlock.h"
#include "wire/RequestCatalogue.h"

namespace QrelFirewall {

const char* const CQrelFWIOChannelIOCTL::ioctl_devname = "/dev/qrel";

CQrelFWIOChannelIOCTL::CQrelFWIOChannelIOCTL() : CQrelFWIOChannelIOCTL(ioctl_devname) {}

CQrelFWIOChannelIOCTL::CQrelFWIOChannelIOCTL(const char* device)
    : mDevice(device ? device : ""), mFd(-1) {
  // A null device name has become an empty path by now, so it goes through the same open and the
  // same error as a wrong one.
  mFd = Platform::deviceOpen(mDevice.c_str(), O_RDWR);
  if (mFd < 0) throw CCannotOpenDevException(mDevice.c_str(), errno);
  if (LogLevel(FW_LOG_IO) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] successfully opened ioctl device: %s\n", LogName(FW_LOG_IO),
        mDevice.c_str());
}

CQrelFWIOChannelIOCTL::~CQrelFWIOChannelIOCTL() {
  if (mFd >= 0) Platform::deviceClose(mFd);
  if (LogLevel(FW_LOG_IO) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] closed ioctl device: %s\n", LogName(FW_LOG_IO), mDevice.c_str());
}

FWStatus_t CQrelFWIOChannelIOCTL::request(const pyx_port_t* port, void* message, uint32_t length,
                                          uint32_t /*param*/) {
  FWIoctlMsg_t block;
  // Zeroing first means that a request without a port carries an all-zero port field rather than
  // stack bytes.
  std::memset(block.raw, 0, sizeof block.raw);
  if (port) std::memcpy(block.raw + FWIoctlMsg_t::kPort, port->raw, pyx_port_t::kSize);
  ByteOrder::LE::put32(block.raw, FWIoctlMsg_t::kLength, length);
  // Only the address of the message goes into the block, so the message must stay in place until
  // the request returns.
  ByteOrder::LE::putPtr(block.raw, FWIoctlMsg_t::kAddress, message);
  FWIoctlHeader_t header(RequestCatalogue::Firewall::kLibraryMessage, FWIoctlMsg_t::kSize,
                         block.raw);

  // Cleared so that a failure that sets no errno is reported as 0, not as some earlier error.
  errno = 0;
  int result =
      Platform::deviceRequest(mFd, RequestCatalogue::Firewall::kLibraryMessage, header.raw);
  // Saved at once, because the logging below may change errno.
  const int error = errno;
  if (LogLevel(FW_LOG_IO) > 1) {
    pyx_port_t none;
    none.clear();
    const pyx_port_t& shown = port ? *port : none;
    Log(LOG_DEBUG, "[DEBUG(%s)] called ioctl [type %d uuid %s idx %d]: %d\n", LogName(FW_LOG_IO),
        static_cast<int>(shown.type()), shown.id().c_str(), static_cast<int>(shown.index()),
        result);
  }
  if (result >= 0) return FW_STATUS_OK;
  // ENOENT is read as a missing port only when the caller named one. Without a port the same error
  // falls through to the general text, which on Linux reads "ioctl failed, errno=2".
  if (port && port->isGiven() && error == ENOENT)
    throw CPortNotFoundException("ioctl failed because switch port is not found");
  char text[64];
  std::snprintf(text, sizeof text, "ioctl failed, errno=%d", error);
  throw CIoctlException(text);
}

}  // namespace QrelFirewall
