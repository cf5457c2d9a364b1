// The socket channel: messages travel over a TCP or VM-socket stream to a
// peer that speaks the library's socket framing.
//
// Before sending, the message is checked (60 bad magic, 61 shorter than a
// message header, 62 a length field that disagrees with the length, 7 not
// exactly one command).  For the operations of the catalogue the two length
// fields are replaced by the size the peer expects for that command's request
// (`requestSize`; the message body length becomes that size + 32), at most
// `length` bytes are sent, the fields are restored, and exactly `length`
// bytes of answer are read back over the block.
//
// A peer that does not answer within the reply timeout, or that closes the
// stream, gives status 11; the connection is then dropped, since a late
// answer would be taken for the next one, and every later request gives 11.
#pragma once

#include <memory>

#include "kernel/QrelFWIOChannel.h"
#include "sockets/Socket.h"

namespace QrelFirewall {

class CQrelFWIOChannelSocket : public CQrelFWIOChannel {
 public:
  // kind: Sockets::kTcpSocket or Sockets::kHokeSocket.  Connection failures
  // throw CSocketException (status 11).
  CQrelFWIOChannelSocket(int kind, const char* node, const char* service);
  // Takes a connected socket.
  explicit CQrelFWIOChannelSocket(Sockets::Socket* socket);
  ~CQrelFWIOChannelSocket() override;
  CQrelFWIOChannelSocket(const CQrelFWIOChannelSocket&) = delete;
  CQrelFWIOChannelSocket& operator=(const CQrelFWIOChannelSocket&) = delete;

  FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                     uint32_t param) override;

  // The request size the peer expects for an opcode, 0 for one the catalogue
  // does not hold.
  static uint32_t requestSize(uint32_t opcode);

  // How long a send or the wait for an answer may take; applies to channels
  // made afterwards.
  static void setReplyTimeout(uint32_t milliseconds);
  static uint32_t replyTimeout();

 private:
  void drop();

  std::unique_ptr<Sockets::Socket> mSocket;
};

}  // namespace QrelFirewall
