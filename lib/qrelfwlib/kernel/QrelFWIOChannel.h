// IO channels: each carries one framed library message to the kernel module
// (or another receiver of the same messages) and leaves the answer in the
// same block.
//
//   type 1 CQrelFWIOChannelIOCTL    device request 15 on /dev/qrel
//   type 2 CQrelFWIOChannelSocket   TCP stream, per-opcode request framing
//   type 3 CQrelFWIOChannelSocket   VM-socket stream, same framing
//   type 4 CQrelFWIOChannelFile     records port and message, answers nothing
//   type 5 CQrelFWIOChannelMemory   copies port and message into a caller's buffer
//   type 6 CQrelFWIOChannelGeneric  the caller's own init/exit/request functions
//
// Failures are exceptions of the library's family; the socket channel
// returns its codes instead.
#pragma once

#include <cstdint>

#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

class CQrelFWIOChannel {
 public:
  // first/second: device path; address and port texts; file path; buffer
  // address and capacity (a u32*); operation table and init argument.
  // `out` receives a generic channel's handle when not null.
  static CQrelFWIOChannel* newIOChannel(uint32_t type, const void* first, const void* second,
                                        void** out);

  // Sends the whole message (from its 20-byte header); the answer is left in
  // the same block.
  virtual FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                             uint32_t param) = 0;
  // While on, a channel that answers nothing of its own may keep messages
  // back and send them together; turning it off sends what was kept, and a
  // failure throws as the request would have.
  virtual void holdBack(bool /*on*/) {}
  virtual ~CQrelFWIOChannel() = default;
};

}  // namespace QrelFirewall
