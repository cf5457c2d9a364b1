#include "KeptReasonOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Qrelioctl {

KeptReasonOutput::KeptReasonOutput(int fd) : mFd(fd) {
  cookie_io_functions_t functions{};
  functions.write = &KeptReasonOutput::write;
  mStream = fopencookie(this, "w", functions);
  if (mStream == nullptr) return;
  // The buffering stdio would choose for the descriptor itself, so output
  // meets the error lines on a shared sink where it always did.
  if (::isatty(fd)) {
    std::setvbuf(mStream, nullptr, _IOLBF, BUFSIZ);
    return;
  }
  struct stat info {};
  size_t size = BUFSIZ;
  if (::fstat(fd, &info) == 0 && info.st_blksize > 0 && info.st_blksize < BUFSIZ)
    size = static_cast<size_t>(info.st_blksize);
  std::setvbuf(mStream, nullptr, _IOFBF, size);
}

KeptReasonOutput::~KeptReasonOutput() {
  if (mStream != nullptr) std::fclose(mStream);
}

ssize_t KeptReasonOutput::write(void* self, const char* data, size_t size) {
  auto* output = static_cast<KeptReasonOutput*>(self);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(output->mFd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && output->mFirstFailure == 0) output->mFirstFailure = errno;
    break;
  }
  // Short of the whole: stdio sets the stream's error flag.
  return static_cast<ssize_t>(done);
}

}  // namespace Qrelioctl
