// Applies the connection setting to every connection of a port; the
// kernel's result comes back.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdSetAllConnection : public CQrelFWCmdZeroed<OperationCatalogue::SetAllConnection> {
 public:
  explicit CQrelFWCmdSetAllConnection(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "set all connection" + portToString("of"); }
};

}  // namespace QrelFirewall
