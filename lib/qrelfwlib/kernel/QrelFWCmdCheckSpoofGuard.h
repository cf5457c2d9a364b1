// A port's spoofguard entry (opcode 25): the request is an empty entry whose
// count is 1; the reply is the entry.  Prints the state, the addresses and
// the MAC.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "kernel/QrelFWCmdSpoofGuardBody.h"

namespace QrelFirewall {

class CQrelFWCmdCheckSpoofGuard : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdCheckSpoofGuard(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return 25; }
  uint32_t getMsgSize() const override { return SpoofGuardBody::kSize; }
  std::string toString() const override { return "describe spoofguard"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
