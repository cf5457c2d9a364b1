// A port's spoofguard entry: the request is an empty entry whose count is
// 1; the reply is the entry.  Prints the state, the addresses and the MAC.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdCheckSpoofGuard : public CQrelFWCmdOf<OperationCatalogue::CheckSpoofGuard> {
 public:
  explicit CQrelFWCmdCheckSpoofGuard(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "describe spoofguard"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
