#include "config/PBFileForm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Deflate never expands by more than this ratio, so a length field beyond
// it can only be an overstatement: the buffer is bounded by what the stream
// can produce, and an overstated field still loads.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return mFd; }

 private:
  int mFd;
};

[[noreturn]] void failToRead() {
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "failed to read file");
}

bool readAll(int fd, uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

PBFileBytes inflateBody(const PBFileBytes& file) {
  const uint32_t announced = ByteOrder::LE::get32(file.data.get(), 4);
  Log(LOG_INFO, "[INFO] decompressing config file to %u bytes\n", announced);
  const uint32_t bodyLength = file.length - kPBFileHeaderSize;
  const uint64_t bound = bodyLength * kMaxInflateRatio + kInflateSlack;
  const uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(announced, bound));

  PBFileBytes plain;
  plain.data.reset(new (std::nothrow) uint8_t[room == 0 ? 1 : room]);
  if (!plain.data) failToRead();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) failToRead();
  stream.next_in = file.data.get() + kPBFileHeaderSize;
  stream.avail_in = bodyLength;
  stream.next_out = plain.data.get();
  stream.avail_out = room;
  const int result = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END) failToRead();
  Log(LOG_INFO, "[INFO] Decompressed config data to %lu bytes\n", produced);
  plain.length = static_cast<uint32_t>(produced);
  return plain;
}

}  // namespace

PBFileBytes ReadPBConfigFile(const char* path) {
  FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // A directory opens, but has no message to read.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw CCannotOpenFileException("failed to open file", path);
  if (LogLevel(FW_LOG_PROTOBUF) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] opened file: %s\n", LogName(FW_LOG_PROTOBUF), path);

  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > UINT32_MAX) failToRead();
  PBFileBytes file;
  file.length = static_cast<uint32_t>(info.st_size);
  file.data.reset(new (std::nothrow) uint8_t[file.length == 0 ? 1 : file.length]);
  if (!file.data || !readAll(fd.get(), file.data.get(), file.length)) failToRead();
  Log(LOG_INFO, "[INFO] Loaded file %s of %u bytes\n", path, file.length);

  if (file.length > kPBFileHeaderSize && ByteOrder::LE::get32(file.data.get(), 0) == kPBFileMagic)
    return inflateBody(file);
  return file;
}

UtilStatus_t WritePBConfigFile(std::fstream* output, const uint8_t* data, uint32_t length) {
  if (output == nullptr) return 0;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t{length} + kPBFileHeaderSize]);
  if (!buffer) {
    output->write(reinterpret_cast<const char*>(data), length);
    return output->good() ? 1 : 0;
  }
  z_stream stream{};
  if (deflateInit(&stream, 9) == Z_OK) {
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = length;
    stream.next_out = buffer.get() + kPBFileHeaderSize;
    stream.avail_out = length;
    const int result = deflate(&stream, Z_FINISH);
    const uLong compressed = stream.total_out;
    deflateEnd(&stream);
    if (result == Z_STREAM_END) {
      Log(LOG_INFO, "[INFO] Compressed config data from %u to %lu bytes\n", length, compressed);
      ByteOrder::LE::put32(buffer.get(), 0, kPBFileMagic);
      ByteOrder::LE::put32(buffer.get(), 4, length);
      output->write(reinterpret_cast<const char*>(buffer.get()),
                    static_cast<std::streamsize>(compressed + kPBFileHeaderSize));
      return output->good() ? 1 : 0;
    }
  }
  Log(LOG_INFO, "[INFO] Failed to compress config data of %u bytes\n", length);
  output->seekp(0);
  output->write(reinterpret_cast<const char*>(data), length);
  return output->good() ? 1 : 0;
}

}  // namespace QrelFirewall
