/*
 * Builds the message once, at construction, so that what() only hands it out: "SocketError on sd
 * 5, in connect: Connection refused (111)".
 */
#include "sockets/SocketException.h"

#include <cstring>

namespace Sockets {

SocketError::SocketError(const char* call, int error, int fd, const std::string& text)
    : mCall(call), mError(error), mFd(fd) {
  mMessage = "SocketError on sd " + std::to_string(fd) + ", in " + (call ? call : "") + ": " +
             text + " (" + std::to_string(error) + ")";
}

SocketError::SocketError(const char* call, int error, int fd)
    : SocketError(call, error, fd, std::strerror(error)) {}

}  // namespace Sockets
