/*
 * Reads a stream into a buffer in bounded steps, and keeps the scan buffer's size limit for the
 * whole process.
 */
#include "lang/LangStreamInput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace QrelFirewall {

namespace {
std::atomic<size_t> gScanBufferLimit{size_t{256} << 20};
}  // namespace

size_t LangScanBufferLimit() {
  return gScanBufferLimit.load(std::memory_order_relaxed);
}

void LangSetScanBufferLimit(size_t bytes) {
  gScanBufferLimit.store(bytes, std::memory_order_relaxed);
}

size_t LangReadStream(FILE* stream, char* buffer, size_t room, int* error) {
  // A small room gets one successful read; a larger one is filled until the stream ends or fails.
  const bool fill = room > kLangStreamBufferSize;
  size_t got = 0;
  while (got < room) {
    const size_t want = std::min(room - got, kLangStreamReadSize);
    errno = 0;
    const size_t read = std::fread(buffer + got, 1, want, stream);
    got += read;
    if (read < want) {
      if (std::ferror(stream) == 0) break;
      if (errno != EINTR) {
        *error = errno != 0 ? errno : EIO;
        return got;
      }
      // The stream's error flag is sticky: left set, a later short read at the end of the file
      // would look like a failure.
      std::clearerr(stream);
      continue;
    }
    if (!fill) break;
  }
  return got;
}

}  // namespace QrelFirewall
