#include "FinishOutput.h"

#include <cerrno>
#include <cstring>

namespace Qrelioctl {

int FinishOutput(std::FILE* out, int status, const std::function<int()>& firstFailure) {
  // Redirected output is fully buffered: a write that failed when a buffer
  // filled leaves only the stream's error flag behind.
  const bool failedBefore = std::ferror(out) != 0;
  errno = 0;
  const bool flushed = std::fflush(out) == 0;
  const int flushFailure = flushed ? 0 : errno;
  if (flushed && !failedBefore) return status;
  const int kept = firstFailure ? firstFailure() : 0;
  const int reason = kept != 0 ? kept : flushFailure;
  if (reason != 0) {
    std::fprintf(stderr, "ERROR: write error: %s\n", std::strerror(reason));
  } else {
    // The earlier failure's reason went with it and nothing was left to retry.
    std::fprintf(stderr, "ERROR: write error\n");
  }
  return 1;
}

}  // namespace Qrelioctl
