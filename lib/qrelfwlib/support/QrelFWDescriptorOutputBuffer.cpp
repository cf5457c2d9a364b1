/*
 * Gathers stream output in a 64 KiB block and passes it to a descriptor through the given writer.
 * A full block, a flush, a large write and a seek each go through drain(), which empties the block
 * before anything else reaches the descriptor. The first failure sticks in mFailed and mError, and
 * later writes and seeks are refused. Destruction does not drain, so the stream has to be flushed
 * first.
 */
#include "support/QrelFWDescriptorOutputBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QrelFirewall {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

DescriptorOutputBuffer::DescriptorOutputBuffer(int fd, WriteFunction writer)
    : mFd(fd), mWriter(writer), mBuffer(kBufferSize) {
  setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
}

bool DescriptorOutputBuffer::writeAll(const char* data, size_t size) {
  // Once a write failed, later bytes would land at the wrong offset.
  if (!mFailed && !WriteAll(mFd, data, size, mWriter)) {
    mFailed = true;
    mError = errno;
  }
  return !mFailed;
}

bool DescriptorOutputBuffer::drain() {
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  const bool written = writeAll(pbase(), pending);
  // The area is reset even when the write failed, so those bytes are dropped and not sent a second
  // time.
  setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
  return written;
}

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument asks for a flush only; not_eof turns it into a value that does not read as
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorOutputBuffer::xsputn(const char* data, std::streamsize size) {
  if (size <= 0) return 0;
  const size_t count = static_cast<size_t>(size);
  // With 10 bytes of room, 10 bytes are copied, while 11 drain the area and go straight to the
  // descriptor.
  if (count <= static_cast<size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), data, count);
    // count is at most 65536 here, so the int that pbump takes can hold it.
    pbump(static_cast<int>(count));
    return size;
  }
  // Larger than the room left: out directly, behind what is pending.
  if (!drain() || !writeAll(data, count)) return 0;
  return size;
}

int DescriptorOutputBuffer::sync() {
  return drain() ? 0 : -1;
}

DescriptorOutputBuffer::pos_type DescriptorOutputBuffer::seekoff(off_type offset,
                                                                 std::ios_base::seekdir dir,
                                                                 std::ios_base::openmode which) {
  const pos_type failure(off_type(-1));
  // Pending bytes belong at the old offset, so they go out before lseek moves it; merely asking
  // for the position flushes too.
  if (!(which & std::ios_base::out) || !drain()) return failure;
  const int whence = dir == std::ios_base::beg   ? SEEK_SET
                     : dir == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  const off_t at = ::lseek(mFd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    if (!mFailed) mError = errno;
    mFailed = true;
    return failure;
  }
  return pos_type(off_type(at));
}

DescriptorOutputBuffer::pos_type DescriptorOutputBuffer::seekpos(pos_type position,
                                                                 std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

std::string StreamFailureCause(const std::ios& stream) {
  const auto* buffer = dynamic_cast<const DescriptorOutputBuffer*>(stream.rdbuf());
  if (buffer != nullptr && buffer->error() != 0) return std::strerror(buffer->error());
  return "the output stream failed";
}

}  // namespace QrelFirewall
