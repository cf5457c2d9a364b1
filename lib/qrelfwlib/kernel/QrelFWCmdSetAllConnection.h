// Applies the connection setting to every connection of a port (opcode 48):
// one u32, zero in the request, the kernel's result in the reply.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdSetAllConnection : public CQrelFWCmdZeroed<48, 4> {
 public:
  explicit CQrelFWCmdSetAllConnection(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "set all connection" + portToString("of"); }
};

}  // namespace QrelFirewall
