// Whether TCP strict mode is on for a port: bit 0 of the reply; prints
// "tcp strict: ...".
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetTCPStrict : public CQrelFWCmdZeroed<OperationCatalogue::GetTCPStrict> {
 public:
  explicit CQrelFWCmdGetTCPStrict(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe tcp strict"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
