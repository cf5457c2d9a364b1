// Sockets::newSocket: the socket library's factory.  It lives with the
// firewall library because its refusal of an unknown kind is one of the
// library's own exceptions.
#pragma once

#include "sockets/Socket.h"

namespace Sockets {

enum SocketKind : int { kTcpSocket = 0, kHokeSocket = 1 };

// A connected socket of the kind; any other kind throws CUnknownSocketTypeException.
Socket* newSocket(int kind, const char* node, const char* service);

}  // namespace Sockets
