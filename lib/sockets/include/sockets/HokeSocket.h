// VM sockets: a stream to a context id and port over the hypervisor's
// VM-to-host socket family.  The family number is discovered once, before
// main, from the socket layer or (failing that) from the VM-socket device's
// request 1976; context id 0xFFFFFFFF stands for this machine, whose id
// device request 1977 tells.  A context id is given as a whole decimal number
// or in the dotted form of its four bytes, most significant first
// ("0.0.1.2" is 258).  The platform seam makes and connects the socket.
#pragma once

#include <cstdint>

#include "sockets/Socket.h"

namespace Sockets {

class HokeSocket : public Socket {
 public:
  HokeSocket() = default;
  explicit HokeSocket(int fd) : Socket(fd) {}
  HokeSocket(const char* contextId, const char* port);

  using Socket::connect;
  void connect(const char* contextId, const char* port) override;

  int getPeerHostVmId();
  static void setBufferSize(int fd, uint64_t size, int level);
  static int discoverAddressFamily();

  // The VM-socket address family, negative when none is available.
  static int hokeAFValue;

  static constexpr uint32_t kAnyContext = 0xFFFFFFFFu;
  static constexpr uint64_t kBufferSize = 262144;
};

}  // namespace Sockets
