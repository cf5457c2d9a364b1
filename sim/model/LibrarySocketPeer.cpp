/*
 * Reads one message at a time from a connected stream, rebuilds it with its true lengths and
 * passes it through the ordinary device path as request 15. Opcodes with a fixed request size
 * arrive cut short, so the whole body's size has to be worked out before the handler can write its
 * answer over it. The answer comes back in the same buffer and is sent whole. Any failure in this
 * chain makes serveOne() return false, which ends the serving loop.
 */
#include "LibrarySocketPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "SimBytes.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

// Largest message body the peer accepts.
constexpr uint32_t kMaxBody = 16u << 20;
// The bytes past the request arrive with it; the peer waits this long at
// most for those it cannot size from the opcode's entry.
constexpr int kTrailingWaitMs = 50;
constexpr uint32_t kTrailing = 20;

// Slots a group does not fill are zero, so 0 can never be used as an opcode here.
struct SizeGroup {
  uint32_t size;
  uint8_t opcodes[12];
};
// The model's own copy of the framing's request sizes.
constexpr SizeGroup kRequestSizes[] = {
    {1, {1, 4, 25, 29, 41, 46, 48}},
    {4, {18, 21, 28, 30, 31, 32, 33, 37, 38, 39, 49}},
    {8, {2, 24}},
    {12, {19, 20}},
    {16, {22}},
    {36, {13, 14, 45}},
    {44, {12}},
    {52, {15, 16, 23}},
    {56, {17, 26}},
    {64, {5, 6, 7, 43, 44}},
    {68, {8}},
    {76, {9, 10, 11}},
    {80, {47}},
    {88, {40}},
    {100, {35, 36}},
    {128, {42}},
    {136, {3, 27}},
    {1316, {34}},
};

bool readExactly(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    // A stream may deliver fewer bytes than asked for, hence the loop. A close before the last
    // byte counts as failure, while n of 0 succeeds without touching the socket.
    ssize_t got = ::recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Reads what arrives of up to `n` bytes within the trailing wait.
size_t readAvailable(int fd, uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, kTrailingWaitMs);
    // Timeout, error or close is no failure here: the caller takes the bytes that came as the rest
    // of the body.
    if (ready <= 0) break;
    ssize_t r = ::recv(fd, p + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Runs one message through request 15 without a port; false when refused.
bool runMessage(SimHost& host, std::vector<uint8_t>& message) {
  Platform::DeviceCall call;
  call.request = 15;
  call.header.assign(Platform::kIoctlHeaderSize, 0);
  Bytes::put32(call.header, 0, 15);
  Bytes::put32(call.header, Platform::kHeaderLengthOffset, 112);
  call.hasBlock = true;
  // The zeroed port reads as type 0, so the handlers see no port.
  call.block.assign(112, 0);
  Bytes::put32(call.block, 100, static_cast<uint32_t>(message.size()));
  // The message travels as the block's buffer, so its address must be set;
  // the host never reads the caller's memory through it.
  ByteOrder::LE::putPtr(call.block.data(), 104, message.data());
  // The move empties the message, so its size and address have to be put into the block before
  // this.
  call.buffers.push_back(std::move(message));
  host.deviceRequest("/dev/qrel", call);
  message = std::move(call.buffers[0]);
  // Only a refused call is false. A command answered with a nonzero status still counts as run,
  // and its answer goes back to the client.
  return call.result >= 0;
}

// One exchange; false ends the connection.
bool serveOne(SimHost& host, int fd) {
  uint8_t headers[Msg::kHeaders];
  if (!readExactly(fd, headers, sizeof headers)) return false;
  std::vector<uint8_t> head(headers, headers + sizeof headers);
  if (std::memcmp(headers, "QREL", 4) != 0) return false;
  const uint32_t opcode = Bytes::get32(head, Msg::kCmdOpcode) & 0xFFFFu;
  const uint32_t cmdLength = Bytes::get32(head, Msg::kCmdLength);
  const uint32_t bodyLength = Bytes::get32(head, Msg::kBodyLength);
  const uint32_t size = socketRequestSize(opcode);
  // Bounds the client's length before any buffer is sized from it, and keeps the additions below
  // from overflowing.
  if (cmdLength > kMaxBody) return false;

  uint32_t wholeBody = cmdLength;
  std::vector<uint8_t> message(head);
  if (size != 0) {
    // The message body length is the size plus 32 here, not plus 12 as for true lengths: opcode 12
    // must say 44 and 76.
    if (cmdLength != size || bodyLength != size + Msg::kHeaders) return false;
    message.resize(Msg::kHeaders + size);
    if (!readExactly(fd, message.data() + Msg::kHeaders, size)) return false;
    const OpcodeEntry* entry = host.libraryOpcodes().find(opcode);
    size_t trailing = 0;
    if (entry != nullptr) {
      const uint8_t* request = message.data() + Msg::kHeaders;
      // The size may depend on the request's own bytes, which is why they are read first.
      wholeBody = entry->bodySize ? entry->bodySize(request, size) : entry->minBody;
      // A whole body below the request size would make the next subtraction wrap.
      if (wholeBody < size || wholeBody > kMaxBody) return false;
      // For a request of 8 and a whole body of 100, 20 more bytes are read and the other 72 are
      // zero-filled below; for a whole body of 20 just 12 are read.
      trailing = wholeBody - size < kTrailing ? wholeBody - size : kTrailing;
      message.resize(Msg::kHeaders + size + trailing);
      if (!readExactly(fd, message.data() + Msg::kHeaders + size, trailing)) return false;
    } else {
      // Room for the most that may come; the resize after the branches cuts off what did not.
      message.resize(Msg::kHeaders + size + kTrailing);
      trailing = readAvailable(fd, message.data() + Msg::kHeaders + size, kTrailing);
      wholeBody = size + static_cast<uint32_t>(trailing);
    }
    message.resize(Msg::kHeaders + wholeBody, 0);
    // The model refuses a message whose length fields disagree with its real size, so both are
    // rewritten after the resize.
    Bytes::put32(message, Msg::kCmdLength, wholeBody);
    Bytes::put32(message, Msg::kBodyLength, wholeBody + Msg::kCmdHeader);
  } else {
    if (bodyLength != cmdLength + Msg::kCmdHeader) return false;
    message.resize(Msg::kHeaders + cmdLength);
    if (!readExactly(fd, message.data() + Msg::kHeaders, cmdLength)) return false;
  }
  if (!runMessage(host, message)) return false;
  return writeAll(fd, message.data(), message.size());
}

}  // namespace

uint32_t socketRequestSize(uint32_t opcode) {
  // Also keeps opcode 0 from matching the empty slots of the first group.
  if (opcode < 1 || opcode > 49) return 0;
  for (const SizeGroup& group : kRequestSizes) {
    for (uint8_t member : group.opcodes) {
      if (member == opcode) return group.size;
    }
  }
  return 0;
}

void serveLibrarySocket(SimHost& host, int fd) {
  while (serveOne(host, fd)) {
  }
}

}  // namespace Sim
