// Owns one open file descriptor and closes it when it goes: the file
// reader and the safe save leave nothing open on any path out.  Also the
// one loop that writes a whole buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace QrelFirewall {

// What writes to a descriptor: write(2), or a stand-in for it.
using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);

// Writes every byte, going on after a short or interrupted write.  False
// with errno set when a write fails; a write that makes no progress (which
// would loop for ever) is EIO.
inline bool WriteAll(int fd, const void* data, size_t size, WriteFunction writer = ::write) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = writer(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return mFd; }
  void reset(int fd) {
    if (mFd >= 0) ::close(mFd);
    mFd = fd;
  }
  // Hands the descriptor over, for a caller that closes it and checks.
  int release() {
    const int fd = mFd;
    mFd = -1;
    return fd;
  }

 private:
  int mFd;
};

}  // namespace QrelFirewall
