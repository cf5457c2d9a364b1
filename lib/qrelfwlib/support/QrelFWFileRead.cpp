#include "support/QrelFWFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// The bytes of a file read into memory: a block that grows without being
// cleared first, since every byte of it is about to be read over.
struct ByteBlock {
  std::unique_ptr<uint8_t[]> bytes;
  size_t length = 0;

  size_t size() const { return length; }
  uint8_t* data() { return bytes.get(); }
  void resize(size_t wanted) {
    if (wanted > length) {
      std::unique_ptr<uint8_t[]> grown(new uint8_t[wanted]);
      if (length != 0) std::memcpy(grown.get(), bytes.get(), length);
      bytes = std::move(grown);
    }
    length = wanted;
  }
  void clear() {
    bytes.reset();
    length = 0;
  }
};

void resizeText(std::string& text, size_t wanted) {
  text.resize(wanted);
}
void resizeText(ByteBlock& block, size_t wanted) {
  block.resize(wanted);
}

template <typename Buffer>
FileReadResult readBounded(const char* path, Buffer& out) {
  out.clear();
  if (path == nullptr) return FileReadResult::CannotOpen;
  // Without O_NONBLOCK opening a FIFO waits for a writer; O_NOCTTY keeps a
  // terminal from becoming ours.
  FileDescriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return FileReadResult::CannotOpen;
  if (!S_ISREG(info.st_mode)) {
    Log(LOG_WARNING, "[WARN] %s is not a regular file\n", path);
    return FileReadResult::NotRegular;
  }
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxConfigFileSize) {
    Log(LOG_WARNING, "[WARN] file %s is larger than %llu bytes\n", path,
        static_cast<unsigned long long>(kMaxConfigFileSize));
    return FileReadResult::TooLarge;
  }
  // The size is a hint: a file that grows meanwhile is read to its end, but
  // never past the limit.
  resizeText(out, static_cast<size_t>(info.st_size) + 1);
  size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > kMaxConfigFileSize) {
        Log(LOG_WARNING, "[WARN] file %s is larger than %llu bytes\n", path,
            static_cast<unsigned long long>(kMaxConfigFileSize));
        out.clear();
        return FileReadResult::TooLarge;
      }
      resizeText(out, std::min<size_t>(out.size() * 2, kMaxConfigFileSize + 1));
    }
    ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Log(LOG_WARNING, "[WARN] cannot read file %s: %s\n", path, std::strerror(errno));
      out.clear();
      return FileReadResult::ReadFailed;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  resizeText(out, done);
  return FileReadResult::Ok;
}

}  // namespace

FileReadResult ReadConfigFileBytes(const char* path, std::string& out) {
  return readBounded(path, out);
}

FileReadResult ReadConfigFileBytes(const char* path, std::unique_ptr<uint8_t[]>& data,
                                   size_t& length) {
  ByteBlock block;
  const FileReadResult result = readBounded(path, block);
  data = std::move(block.bytes);
  length = block.length;
  return result;
}

}  // namespace QrelFirewall
