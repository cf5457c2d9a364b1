// The peer of the library's socket channel: serves library messages on a
// connected stream with the socket framing, through the same model as
// request 15 (a message without a port).
//
// For opcodes 1 to 49 the client sends the two headers with its length
// fields set to the opcode's request size (the message body length to that
// size + 32), then the first bytes of the body: the request, and up to 20
// bytes more where the message is that long.  The peer learns the whole
// body's size from the opcode's entry (its answer is that long), rebuilds
// the message with the true lengths, runs it, and answers the whole
// message.  Other opcodes travel with their true lengths.  A malformed
// frame, or a message the model refuses, closes the connection.
#pragma once

#include <cstdint>

namespace Sim {

class SimHost;

// The request size the socket framing uses for an opcode, 0 outside 1 to 49.
uint32_t socketRequestSize(uint32_t opcode);

// Serves messages on `fd` until the client closes or a frame is malformed;
// does not close `fd`.
void serveLibrarySocket(SimHost& host, int fd);

}  // namespace Sim
