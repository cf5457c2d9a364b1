// Number of connections of a port (opcode 21): 0 zero; 4 the count (reply);
// prints "connection count : N".
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetConnectionCount : public CQrelFWCmdZeroed<21, 8> {
 public:
  explicit CQrelFWCmdGetConnectionCount(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe connection count" + portToString("of"); }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
