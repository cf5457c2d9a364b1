/*
 * Encodes calls as byte strings and moves them over stream sockets as length-prefixed frames. The
 * payload does not label its fields, so each put function and its get partner must keep the same
 * order and widths. The message-type byte is not part of either: the sender writes it before
 * calling a put function. Malformed contents raise WireError, while socket trouble and oversized
 * frames return false.
 */
#include "platform/Wire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byteorder/ByteOrder.h"

namespace Platform::Wire {

void Writer::u32(uint32_t v) {
  const size_t at = buf_.size();
  buf_.resize(at + 4);
  ByteOrder::LE::put32(buf_.data(), at, v);
}

void Writer::u64(uint64_t v) {
  const size_t at = buf_.size();
  buf_.resize(at + 8);
  ByteOrder::LE::put64(buf_.data(), at, v);
}

void Writer::bytes(const std::vector<uint8_t>& b) {
  u32(static_cast<uint32_t>(b.size()));
  buf_.insert(buf_.end(), b.begin(), b.end());
}

// The length goes first and no terminator is sent: "ab" becomes 02 00 00 00 61 62.
void Writer::str(const std::string& s) {
  u32(static_cast<uint32_t>(s.size()));
  buf_.insert(buf_.end(), s.begin(), s.end());
}

void Reader::need(size_t n) const {
  // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n might. With 10
  // bytes and pos_ at 6, need(4) passes and need(5) throws.
  if (n > buf_.size() - pos_) throw WireError("truncated frame");
}

uint8_t Reader::u8() {
  need(1);
  return buf_[pos_++];
}

uint32_t Reader::u32() {
  need(4);
  const uint32_t v = ByteOrder::LE::get32(buf_.data(), pos_);
  pos_ += 4;
  return v;
}

uint64_t Reader::u64() {
  need(8);
  const uint64_t v = ByteOrder::LE::get64(buf_.data(), pos_);
  pos_ += 8;
  return v;
}

std::vector<uint8_t> Reader::bytes() {
  uint32_t n = u32();
  // Checked before the copy is allocated, so a huge claimed length costs no memory.
  need(n);
  std::vector<uint8_t> out(buf_.begin() + pos_, buf_.begin() + pos_ + n);
  pos_ += n;
  return out;
}

std::string Reader::str() {
  uint32_t n = u32();
  need(n);
  std::string out(reinterpret_cast<const char*>(buf_.data()) + pos_, n);
  pos_ += n;
  return out;
}

void putDeviceCall(Writer& w, const DeviceCall& call) {
  w.u32(call.request);
  w.u32(static_cast<uint32_t>(call.result));
  w.u32(static_cast<uint32_t>(call.error));
  w.u8(call.hasBlock ? 1 : 0);
  w.bytes(call.header);
  w.bytes(call.block);
  w.u32(static_cast<uint32_t>(call.buffers.size()));
  for (const auto& b : call.buffers) w.bytes(b);
}

DeviceCall getDeviceCall(Reader& r) {
  DeviceCall call;
  call.request = r.u32();
  // Signed values travel as their 32-bit pattern: -1 is sent as 0xFFFFFFFF and comes back as -1.
  call.result = static_cast<int32_t>(r.u32());
  call.error = static_cast<int32_t>(r.u32());
  call.hasBlock = r.u8() != 0;
  call.header = r.bytes();
  call.block = r.bytes();
  uint32_t n = r.u32();
  // Bounds the loop before any buffer is read; 16 is still accepted.
  if (n > 16) throw WireError("too many buffers");
  for (uint32_t i = 0; i < n; ++i) call.buffers.push_back(r.bytes());
  return call;
}

void putHvCall(Writer& w, const HvCall& call) {
  w.u32(call.call);
  w.u32(call.status);
  w.u32(static_cast<uint32_t>(call.error));
  w.u32(static_cast<uint32_t>(call.args.size()));
  for (const auto& a : call.args) {
    w.u8(a.kind);
    w.u64(a.value);
    w.bytes(a.data);
  }
}

HvCall getHvCall(Reader& r) {
  HvCall call;
  call.call = r.u32();
  call.status = r.u32();
  call.error = static_cast<int32_t>(r.u32());
  uint32_t n = r.u32();
  if (n > 32) throw WireError("too many arguments");
  for (uint32_t i = 0; i < n; ++i) {
    HvWireArg a;
    a.kind = r.u8();
    a.value = r.u64();
    a.data = r.bytes();
    call.args.push_back(std::move(a));
  }
  return call;
}

namespace {

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // With MSG_NOSIGNAL a closed peer makes send fail instead of raising SIGPIPE, which would by
    // default end the process. A partial send goes round the loop again with the remainder.
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    // Zero means end of stream, so a frame cut off midway is a failure.
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

bool writeFrame(int fd, const std::vector<uint8_t>& payload) {
  // Refused before the length is written, so the peer never sees half a frame.
  if (payload.size() > kMaxFrame) return false;
  uint8_t len[4];
  ByteOrder::LE::put32(len, 0, static_cast<uint32_t>(payload.size()));
  return writeAll(fd, len, 4) && writeAll(fd, payload.data(), payload.size());
}

bool readFrame(int fd, std::vector<uint8_t>& payload) {
  uint8_t len[4];
  if (!readAll(fd, len, 4)) return false;
  uint32_t n = ByteOrder::LE::get32(len, 0);
  if (n > kMaxFrame) return false;
  payload.resize(n);
  // An empty frame succeeds with an empty payload, since there is nothing to read.
  return readAll(fd, payload.data(), n);
}

int connectSim(const char* path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A length equal to the array's size is refused too, as strcpy also writes the terminating null.
  if (std::strlen(path) >= sizeof addr.sun_path) {
    ::close(fd);
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(addr.sun_path, path);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

}  // namespace Platform::Wire
