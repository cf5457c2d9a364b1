#include "config/PBFileForm.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Output is gathered in chunks that grow from the first size to the last;
// one chunk is the most a refused stream costs beyond the bytes it may have.
constexpr size_t kFirstInflateChunk = size_t{64} << 10;
constexpr size_t kLastInflateChunk = size_t{4} << 20;

[[noreturn]] void failToRead() {
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "failed to read file");
}

bool isCompressedForm(const uint8_t* bytes, size_t length) {
  return length > kPBFileHeaderSize && ByteOrder::LE::get32(bytes, 0) == kPBFileMagic;
}

struct Chunk {
  std::unique_ptr<uint8_t[]> bytes;
  size_t used = 0;
};

// Inflates into chunks, never more than `allowed` bytes plus one, which
// tells a stream that ends there from one that goes on.  No room is taken
// from the announced length: it may be anything.
class ChunkedInflate {
 public:
  ChunkedInflate(const uint8_t* body, size_t length, uint64_t allowed) : mAllowed(allowed) {
    if (inflateInit(&mStream) != Z_OK) failToRead();
    mStream.next_in = const_cast<uint8_t*>(body);
    mStream.avail_in = static_cast<uInt>(length);
  }
  ~ChunkedInflate() { inflateEnd(&mStream); }
  ChunkedInflate(const ChunkedInflate&) = delete;
  ChunkedInflate& operator=(const ChunkedInflate&) = delete;

  enum class Outcome { Ended, TooLong, Broken };

  Outcome run() {
    for (;;) {
      if (mStream.total_out > mAllowed) return Outcome::TooLong;
      if (!roomToWrite()) return Outcome::Broken;
      Chunk& last = mChunks.back();
      const uint64_t left = mAllowed + 1 - mStream.total_out;
      const size_t room = static_cast<size_t>(std::min<uint64_t>(mChunkSize - last.used, left));
      mStream.next_out = last.bytes.get() + last.used;
      mStream.avail_out = static_cast<uInt>(room);
      const int result = inflate(&mStream, Z_NO_FLUSH);
      last.used += room - mStream.avail_out;
      if (result == Z_STREAM_END)
        return mStream.total_out > mAllowed ? Outcome::TooLong : Outcome::Ended;
      // Input used up with room to spare: the stream is cut short.
      if ((result != Z_OK && result != Z_BUF_ERROR) || mStream.avail_out != 0)
        return Outcome::Broken;
    }
  }

  // What the rest of the stream inflates to, counted without keeping it, up
  // to `limit` plus one.
  uint64_t countOn(uint64_t limit) {
    mChunks.clear();
    constexpr size_t kScratch = size_t{64} << 10;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kScratch]);
    while (scratch && mStream.total_out <= limit) {
      mStream.next_out = scratch.get();
      mStream.avail_out = kScratch;
      const int result = inflate(&mStream, Z_NO_FLUSH);
      if (result != Z_OK || mStream.avail_out != 0) break;
    }
    return mStream.total_out;
  }

  uint64_t produced() const { return mStream.total_out; }
  // Input the stream did not take: what follows its end in the file.
  uint64_t unread() const { return mStream.avail_in; }

  // The chunks joined into one block; each chunk goes as soon as it is copied.
  std::unique_ptr<uint8_t[]> join() {
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[std::max<uint64_t>(produced(), 1)]);
    if (!out) failToRead();
    size_t at = 0;
    for (Chunk& chunk : mChunks) {
      std::memcpy(out.get() + at, chunk.bytes.get(), chunk.used);
      at += chunk.used;
      chunk.bytes.reset();
    }
    mChunks.clear();
    return out;
  }

 private:
  bool roomToWrite() {
    if (!mChunks.empty() && mChunks.back().used < mChunkSize) return true;
    if (!mChunks.empty()) mChunkSize = std::min(mChunkSize * 2, kLastInflateChunk);
    Chunk chunk;
    chunk.bytes.reset(new (std::nothrow) uint8_t[mChunkSize]);
    if (!chunk.bytes) return false;
    mChunks.push_back(std::move(chunk));
    return true;
  }

  z_stream mStream{};
  const uint64_t mAllowed;
  size_t mChunkSize = kFirstInflateChunk;
  std::vector<Chunk> mChunks;
};

// The stream may produce no more than it announces, nor more than the
// plain-size limit; an announced length beyond what it produces is harmless.
PBFileBytes inflateBody(const char* source, const uint8_t* bytes, size_t length) {
  const uint32_t announced = ByteOrder::LE::get32(bytes, 4);
  Log(LOG_INFO, "[INFO] decompressing config file to %u bytes\n", announced);
  const size_t bodyLength = length - kPBFileHeaderSize;
  if (bodyLength > UINT32_MAX) failToRead();

  const uint64_t allowed = std::min<uint64_t>(announced, kMaxConfigFileSize);
  ChunkedInflate stream(bytes + kPBFileHeaderSize, bodyLength, allowed);
  switch (stream.run()) {
    case ChunkedInflate::Outcome::Ended:
      // Bytes after the stream's end (text, a second stream) are no part of
      // the message: the file is not what its writer wrote.
      if (stream.unread() != 0) {
        Log(LOG_WARNING,
            "[WARN] config file %s has %llu bytes after the end of its compressed stream\n", source,
            static_cast<unsigned long long>(stream.unread()));
        failToRead();
      }
      break;
    case ChunkedInflate::Outcome::Broken:
      failToRead();
    case ChunkedInflate::Outcome::TooLong: {
      const uint64_t real = stream.countOn(kMaxConfigFileSize);
      if (real > kMaxConfigFileSize)
        Log(LOG_WARNING,
            "[WARN] config file %s announces %u bytes and inflates to more than %llu bytes\n",
            source, announced, static_cast<unsigned long long>(kMaxConfigFileSize));
      else
        Log(LOG_WARNING, "[WARN] config file %s announces %u bytes and inflates to %llu bytes\n",
            source, announced, static_cast<unsigned long long>(real));
      failToRead();
    }
  }
  PBFileBytes plain;
  plain.length = static_cast<uint32_t>(stream.produced());
  plain.data = stream.join();
  Log(LOG_INFO, "[INFO] Decompressed config data to %lu bytes\n",
      static_cast<unsigned long>(plain.length));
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
  return PBPlainMessage(std::move(file), path);
}

PBFileBytes PBPlainMessage(PBFileBytes file, const char* source) {
  if (isCompressedForm(file.data.get(), file.length))
    return inflateBody(source, file.data.get(), file.length);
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
