// Owns one open file descriptor and closes it when it goes: the file
// reader and the safe save leave nothing open on any path out.
#pragma once

#include <unistd.h>

namespace QrelFirewall {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return mFd; }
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
