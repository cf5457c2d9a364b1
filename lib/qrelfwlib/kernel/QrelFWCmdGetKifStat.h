// A port's kernel-interface counters: zero bytes in the request,
// FWKifStat_t in the reply.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetKifStat : public CQrelFWCmdZeroed<OperationCatalogue::GetKifStat> {
 public:
  explicit CQrelFWCmdGetKifStat(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe stat of kif"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
