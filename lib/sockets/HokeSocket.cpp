#include "sockets/HokeSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/Platform.h"
#include "sockets/SocketException.h"
#include "wire/RequestCatalogue.h"

namespace Sockets {

namespace {

constexpr int kVsockFamily = 40;
constexpr unsigned long kRequestFamily = RequestCatalogue::VmSocket::kAddressFamily;
constexpr unsigned long kRequestLocalContext = RequestCatalogue::VmSocket::kLocalContext;
// The device writes either answer into the u32 the argument points to.
static_assert(RequestCatalogue::BlockSize(RequestCatalogue::Device::VmSocket, kRequestFamily) ==
              sizeof(int));
static_assert(RequestCatalogue::BlockSize(RequestCatalogue::Device::VmSocket,
                                          kRequestLocalContext) == sizeof(uint32_t));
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

// Four dotted decimal numbers of 0 to 255, the first the most significant
// byte: the address form that the config clause writes a context id in.
bool parseDotted(const char* text, uint32_t* out) {
  uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *text++ != '.') return false;
    uint32_t number = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
      if (++digits > 3) return false;
      number = number * 10 + static_cast<uint32_t>(*text - '0');
    }
    if (digits == 0 || number > 255) return false;
    value = value << 8 | number;
  }
  if (*text != '\0') return false;
  *out = value;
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
  // A whole decimal number, or the dotted form of the same 32 bits.
  if (!parseU32(contextId, &cid) && !parseDotted(contextId, &cid))
    throw std::invalid_argument("addr");
  if (!parseU32(port, &portNumber)) throw std::invalid_argument("port");
  if (hokeAFValue < 0) throw HokeInitException();
  if (cid == kAnyContext) cid = localContextId();

  // The platform makes the socket, sizes its buffers (setBufferSize's two
  // options) and connects it; a socket that never connected is closed there.
  Platform::VmSocketFailure failure;
  const int fd = Platform::vmSocketConnect(hokeAFValue, cid, portNumber, kBufferSize, &failure);
  if (fd < 0) throw SocketError(failure.call, failure.error, failure.fd);
  mFd = fd;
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
