#include "sockets/HokeSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "sockets/SocketException.h"

namespace Sockets {

namespace {

constexpr int kVsockFamily = 40;
constexpr unsigned long kRequestFamily = 1976;
constexpr unsigned long kRequestLocalContext = 1977;
constexpr int kOptBufferSize = 0;
constexpr int kOptBufferMaxSize = 2;
constexpr int kOptPeerHostVmId = 3;

const char* const kDevices[] = {"/dev/vsock", "/pald/devices/char/vsock/vsock"};

int openVsockDevice() {
  for (const char* path : kDevices) {
    int fd = Platform::deviceOpen(path, O_RDONLY);
    if (fd >= 0) return fd;
  }
  return -1;
}

// Unsigned decimal taking up the whole text.
bool parseU32(const char* text, uint32_t* out) {
  if (text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

uint32_t localContextId() {
  uint32_t id = HokeSocket::kAnyContext;
  int fd = openVsockDevice();
  if (fd < 0) return id;
  uint32_t answer = 0;
  if (Platform::deviceRequest(fd, kRequestLocalContext, &answer) >= 0) id = answer;
  Platform::deviceClose(fd);
  return id;
}

int g_cachedFamily = -1;

}  // namespace

int HokeSocket::hokeAFValue = HokeSocket::discoverAddressFamily();

HokeSocket::HokeSocket(const char* contextId, const char* port) {
  HokeSocket::connect(contextId, port);
}

void HokeSocket::connect(const char* contextId, const char* port) {
  if (contextId == nullptr) throw std::invalid_argument("addr");
  if (port == nullptr) throw std::invalid_argument("port");
  uint32_t cid = 0, portNumber = 0;
  if (!parseU32(contextId, &cid)) throw std::invalid_argument("addr");
  if (!parseU32(port, &portNumber)) throw std::invalid_argument("port");
  if (hokeAFValue < 0) throw HokeInitException();
  if (cid == kAnyContext) cid = localContextId();

  int fd = ::socket(hokeAFValue, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SocketError("socket", errno, fd);
  mFd = fd;
  try {
    setBufferSize(fd, kBufferSize, hokeAFValue);
    // The platform's 16-byte VM-socket address, written field by field.
    uint8_t address[16] = {};
    ByteOrder::LE::put16(address, 0, static_cast<uint16_t>(hokeAFValue));
    ByteOrder::LE::put32(address, 4, portNumber);
    ByteOrder::LE::put32(address, 8, cid);
    sockaddr_storage storage{};
    static_assert(sizeof storage >= sizeof address);
    std::memcpy(&storage, address, sizeof address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), sizeof address) != 0)
      throw SocketError("connect", errno, fd);
  } catch (...) {
    // A socket that never connected has no owner to close it.
    ::close(fd);
    mFd = -1;
    throw;
  }
}

int HokeSocket::getPeerHostVmId() {
  int id = 0;
  socklen_t len = sizeof id;
  if (::getsockopt(mFd, hokeAFValue, kOptPeerHostVmId, &id, &len) != 0)
    throw SocketError("getsockopt", errno, mFd);
  return id;
}

void HokeSocket::setBufferSize(int fd, uint64_t size, int level) {
  if (::setsockopt(fd, level, kOptBufferMaxSize, &size, sizeof size) != 0)
    throw SocketError("setsockopt", errno, fd);
  if (::setsockopt(fd, level, kOptBufferSize, &size, sizeof size) != 0)
    throw SocketError("setsockopt", errno, fd);
}

int HokeSocket::discoverAddressFamily() {
  if (g_cachedFamily != -1) return g_cachedFamily;
  int probe = ::socket(kVsockFamily, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    ::close(probe);
    g_cachedFamily = kVsockFamily;
    return g_cachedFamily;
  }
  int fd = openVsockDevice();
  if (fd < 0) return -1;
  int family = -1;
  if (Platform::deviceRequest(fd, kRequestFamily, &family) < 0) {
    g_cachedFamily = -1;
    Platform::deviceClose(fd);
    return -1;
  }
  g_cachedFamily = family;
  // The device stays open for the rest of the process once it named a family.
  if (family < 0) Platform::deviceClose(fd);
  return family;
}

}  // namespace Sockets
