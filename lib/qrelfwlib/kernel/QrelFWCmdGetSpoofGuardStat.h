// A port's spoofguard counters: zero bytes in the request, seven u64
// counters in the reply, printed one a line.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetSpoofGuardStat : public CQrelFWCmdZeroed<OperationCatalogue::GetSpoofGuardStat> {
 public:
  explicit CQrelFWCmdGetSpoofGuardStat(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe stat of spoofguard"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
