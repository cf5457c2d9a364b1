// Whether the host-wide shared address sets are on (opcode 39): one u32,
// zero in the request, bit 0 in the reply; prints "shared addrset: ...".
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdGetSharedAddrSet : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdGetSharedAddrSet(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 39; }
  uint32_t getMsgSize() const override { return 4; }
  std::string toString() const override { return "describe shared addrset"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
