#include "kernel/QrelFWIOChannelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWIOChannelFile::CQrelFWIOChannelFile(const char* path) : mPath(path ? path : ""), mFd(-1) {
  mFd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (mFd < 0) throw CCannotOpenFileException(std::strerror(errno), mPath);
}

CQrelFWIOChannelFile::~CQrelFWIOChannelFile() {
  if (mFd >= 0) ::close(mFd);
}

// Short writes continue where they stopped, so a record is never cut.
void CQrelFWIOChannelFile::writeAll(const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(mFd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw CIoctlException(std::strerror(n < 0 ? errno : EIO));
    p += n;
    length -= static_cast<size_t>(n);
  }
}

FWStatus_t CQrelFWIOChannelFile::request(const pyx_port_t* port, void* message, uint32_t length,
                                         uint32_t /*param*/) {
  if (port) writeAll(port->raw, pyx_port_t::kSize);
  writeAll(message, length);
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
