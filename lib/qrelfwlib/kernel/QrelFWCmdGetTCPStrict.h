// Whether TCP strict mode is on for a port (opcode 33): one u32, zero in the
// request, bit 0 in the reply; prints "tcp strict: ...".
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetTCPStrict : public CQrelFWCmdZeroed<33, 4> {
 public:
  explicit CQrelFWCmdGetTCPStrict(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe tcp strict"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
