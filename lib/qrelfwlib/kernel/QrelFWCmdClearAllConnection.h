// Drops every connection of a port; the reply holds the number cleared;
// prints "Cleared connection count : N".
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdClearAllConnection
    : public CQrelFWCmdZeroed<OperationCatalogue::ClearAllConnection> {
 public:
  explicit CQrelFWCmdClearAllConnection(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "clear all connection"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
