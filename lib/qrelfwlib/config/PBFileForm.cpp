#include "config/PBFileForm.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// The first output buffer; it doubles while the stream produces more.
constexpr size_t kFirstInflateRoom = size_t{64} << 10;

[[noreturn]] void failToRead() {
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "failed to read file");
}

bool isCompressedForm(const uint8_t* bytes, size_t length) {
  return length > kPBFileHeaderSize && ByteOrder::LE::get32(bytes, 0) == kPBFileMagic;
}

// The room grows with what the stream really produces: the announced length
// is only logged, so a wrong one costs nothing and a sound stream still
// loads, while a stream that inflates past the plain-size limit is refused.
PBFileBytes inflateBody(const uint8_t* bytes, size_t length) {
  const uint32_t announced = ByteOrder::LE::get32(bytes, 4);
  Log(LOG_INFO, "[INFO] decompressing config file to %u bytes\n", announced);
  const size_t bodyLength = length - kPBFileHeaderSize;
  if (bodyLength > UINT32_MAX) failToRead();

  size_t room = kFirstInflateRoom;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[room]);
  if (!out) failToRead();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) failToRead();
  stream.next_in = const_cast<uint8_t*>(bytes + kPBFileHeaderSize);
  stream.avail_in = static_cast<uInt>(bodyLength);
  stream.next_out = out.get();
  stream.avail_out = static_cast<uInt>(room);
  bool ended = false;
  bool tooLarge = false;
  for (;;) {
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended = true;
      break;
    }
    if ((result != Z_OK && result != Z_BUF_ERROR) || stream.avail_out != 0) break;
    // One byte past the limit tells a stream that ends there from one that goes on.
    if (room > kMaxConfigFileSize) {
      tooLarge = true;
      break;
    }
    const size_t grown = std::min<size_t>(room * 2, kMaxConfigFileSize + 1);
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[grown]);
    if (!bigger) break;
    std::memcpy(bigger.get(), out.get(), room);
    out = std::move(bigger);
    stream.next_out = out.get() + room;
    stream.avail_out = static_cast<uInt>(grown - room);
    room = grown;
  }
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (tooLarge)
    Log(LOG_WARNING, "[WARN] config data inflates past %llu bytes\n",
        static_cast<unsigned long long>(kMaxConfigFileSize));
  if (!ended) failToRead();
  Log(LOG_INFO, "[INFO] Decompressed config data to %lu bytes\n", produced);
  PBFileBytes plain;
  plain.data = std::move(out);
  plain.length = static_cast<uint32_t>(produced);
  return plain;
}

}  // namespace

PBFileBytes ReadPBConfigFile(const char* path) {
  PBFileBytes file;
  size_t length = 0;
  switch (ReadConfigFileBytes(path, file.data, length)) {
    case FileReadResult::Ok:
      break;
    case FileReadResult::CannotOpen:
    case FileReadResult::NotRegular:
      throw CCannotOpenFileException("failed to open file", path);
    case FileReadResult::TooLarge:
    case FileReadResult::ReadFailed:
      failToRead();
  }
  if (LogLevel(FW_LOG_PROTOBUF) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] opened file: %s\n", LogName(FW_LOG_PROTOBUF), path);
  // Within the plain-size limit, so the length fits the record's 32 bits.
  file.length = static_cast<uint32_t>(length);
  Log(LOG_INFO, "[INFO] Loaded file %s of %u bytes\n", path, file.length);
  return PBPlainMessage(std::move(file));
}

PBFileBytes PBPlainMessage(PBFileBytes file) {
  if (isCompressedForm(file.data.get(), file.length))
    return inflateBody(file.data.get(), file.length);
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
