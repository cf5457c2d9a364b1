// Whether the host-wide shared address sets are on: bit 0 of the reply;
// prints "shared addrset: ...".
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetSharedAddrSet : public CQrelFWCmdOf<OperationCatalogue::GetSharedAddrSet> {
 public:
  explicit CQrelFWCmdGetSharedAddrSet(const pyx_port_t* port) : CQrelFWCmdOf(port) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "describe shared addrset"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
