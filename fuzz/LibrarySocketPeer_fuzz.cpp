// Bytes as a misbehaving client might send them to the socket channel's
// peer: every frame is refused or answered, never read past, and the peer
// stops at the end of the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "model/LibrarySocketPeer.h"
#include "model/SimHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sim::SimHost* host = [] {
    auto* h = new Sim::SimHost();
    // One opcode with a handler, so both the sized and the unsized paths run.
    h->libraryOpcodes().add(2, 16, [](Sim::SimHost&, Sim::LibraryCommand& cmd) {
      for (uint32_t i = 0; i < cmd.bodySize(); ++i) cmd.body()[i] ^= 0x5a;
    });
    return h;
  }();
  if (size > 32768) return 0;  // stays within one socket buffer
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  if (size > 0 && ::send(fds[0], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  // The client is done sending; answers queue up unread until closed.
  ::shutdown(fds[0], SHUT_WR);
  Sim::serveLibrarySocket(*host, fds[1]);
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
