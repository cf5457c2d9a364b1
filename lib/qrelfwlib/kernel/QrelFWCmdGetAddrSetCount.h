// Number of address sets of a kind (opcode 18): 0 bits 0-3 the kind; 4 the
// count (reply); prints "addrset count : N".
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetCount : public CQrelFWCmd {
 public:
  static constexpr size_t kReplyCount = 4;

  // A kind of 4 or more throws CInvalidAddrSetTypeException.
  CQrelFWCmdGetAddrSetCount(const pyx_port_t* port, FWAddrSetType_t type);

  uint32_t getOpcode() const override { return 18; }
  uint32_t getMsgSize() const override { return 8; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetType_t m_type;
};

}  // namespace QrelFirewall
