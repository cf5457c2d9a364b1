// Number of connections of a port; prints "connection count : N".
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetConnectionCount
    : public CQrelFWCmdZeroed<OperationCatalogue::GetConnectionCount> {
 public:
  explicit CQrelFWCmdGetConnectionCount(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe connection count" + portToString("of"); }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
