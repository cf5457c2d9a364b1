#include "kernel/QrelFWIOChannelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/QrelFWException.h"
#include "support/QrelFWFileDescriptor.h"

namespace QrelFirewall {

CQrelFWIOChannelFile::CQrelFWIOChannelFile(const char* path) : mPath(path ? path : ""), mFd(-1) {
  mFd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (mFd < 0) throw CCannotOpenFileException(std::strerror(errno), mPath);
}

CQrelFWIOChannelFile::~CQrelFWIOChannelFile() {
  // Whoever held messages back sent them when it stopped; this only keeps
  // bytes from being lost when that was cut short.
  try {
    writeGathered();
  } catch (const CQrelFWException&) {
    // A destructor must not throw.
  }
  if (mFd >= 0) ::close(mFd);
}

// Short writes continue where they stopped, so a record is never cut.
void CQrelFWIOChannelFile::writeAll(const void* data, size_t length) {
  if (!WriteAll(mFd, data, length)) throw CIoctlException(std::strerror(errno));
}

// What was gathered is dropped before it is written: after a failure the
// same bytes are not tried again.
void CQrelFWIOChannelFile::writeGathered() {
  if (mGathered.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.swap(mGathered);
  writeAll(bytes.data(), bytes.size());
  bytes.clear();
  bytes.swap(mGathered);  // keeps the block for the next messages
}

void CQrelFWIOChannelFile::holdBack(bool on) {
  mHoldBack = on;
  if (!on) writeGathered();
}

FWStatus_t CQrelFWIOChannelFile::request(const pyx_port_t* port, void* message, uint32_t length,
                                         uint32_t /*param*/) {
  const size_t portBytes = port ? pyx_port_t::kSize : 0;
  const size_t bytes = portBytes + length;
  if (!mHoldBack || bytes >= kDirectBytes) {
    writeGathered();
    if (port) writeAll(port->raw, pyx_port_t::kSize);
    writeAll(message, length);
    return FW_STATUS_OK;
  }
  if (mGathered.size() + bytes > kGatherBytes) writeGathered();
  if (mGathered.capacity() < kGatherBytes) mGathered.reserve(kGatherBytes);
  if (port) mGathered.insert(mGathered.end(), port->raw, port->raw + portBytes);
  const uint8_t* body = static_cast<const uint8_t*>(message);
  mGathered.insert(mGathered.end(), body, body + length);
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
