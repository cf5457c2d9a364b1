/*
 * Sends IPFIX messages as UDP datagrams to one fixed destination. The constructor checks the port,
 * parses the address into the socket structure and only then opens the socket, which the
 * destructor closes. The socket is never connected, so send() names the stored destination each
 * time.
 */
#include "flow/QrelIpfixCollector.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

namespace {

// This is 1 MiB, as a request: the system may settle on another size without reporting an error.
constexpr int kSendBufferBytes = 0x100000;

}  // namespace

CQrelIpfixCollector::CQrelIpfixCollector(const char* address, uint32_t port, bool isV6)
    : mIsV6(isV6), mAddress(address ? address : ""), mPort(port) {
  // Port 0 names no receiver: every datagram to it would be refused.
  if (port == 0 || port > 65535) throw CInvalidL4PortException(port);
  std::memset(&mDestination, 0, sizeof mDestination);
  int family = isV6 ? AF_INET6 : AF_INET;
  // The address is parsed straight into the union member of the chosen family; the two members
  // share storage, so only that one may be used later.
  void* target = isV6 ? static_cast<void*>(&mDestination.v6.sin6_addr)
                      : static_cast<void*>(&mDestination.v4.sin_addr);
  if (string2inetaddr(family, mAddress.c_str(), target) != 1)
    throw CInvalidAddressException(mAddress.c_str());
  if (isV6) {
    mDestination.v6.sin6_family = AF_INET6;
    mDestination.v6.sin6_port = htons(static_cast<uint16_t>(port));
  } else {
    mDestination.v4.sin_family = AF_INET;
    mDestination.v4.sin_port = htons(static_cast<uint16_t>(port));
  }
  mSocket = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (mSocket < 0) throw CSocketException(std::strerror(errno));
  int size = kSendBufferBytes;
  // The socket is closed by hand on failure because a constructor that throws never gets its
  // destructor run.
  if (::setsockopt(mSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
    ::close(mSocket);
    throw CSocketException("Error setting socket opt");
  }
}

CQrelIpfixCollector::~CQrelIpfixCollector() {
  if (mSocket >= 0) ::close(mSocket);
}

// Compares the parsed bytes rather than the text, so different spellings of one IPv6 address
// match.
bool CQrelIpfixCollector::equals(const CQrelIpfixCollector& other) const {
  if (mIsV6 != other.mIsV6 || mPort != other.mPort) return false;
  if (mIsV6)
    return std::memcmp(&mDestination.v6.sin6_addr, &other.mDestination.v6.sin6_addr, 16) == 0;
  return std::memcmp(&mDestination.v4.sin_addr, &other.mDestination.v4.sin_addr, 4) == 0;
}

void CQrelIpfixCollector::send(const uint8_t* message, uint32_t length) {
  socklen_t size = mIsV6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::sendto(mSocket, message, length, 0, reinterpret_cast<const sockaddr*>(&mDestination),
               size) < 0)
    throw CSocketException(std::strerror(errno));
}

}  // namespace QrelFirewall
