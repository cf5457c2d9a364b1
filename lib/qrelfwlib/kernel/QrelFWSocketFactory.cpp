/*
 * Turns a numeric socket kind into a new, heap-allocated socket that the caller must delete, and
 * throws for any other kind.
 */
#include "kernel/QrelFWSocketFactory.h"

#include "sockets/HokeSocket.h"
#include "support/QrelFWException.h"

namespace Sockets {

Socket* newSocket(int kind, const char* node, const char* service) {
  switch (kind) {
    case kTcpSocket:
      return new Socket(node, service);
    case kHokeSocket:
      return new HokeSocket(node, service);
    default:
      throw QrelFirewall::CUnknownSocketTypeException(kind);
  }
}

}  // namespace Sockets
