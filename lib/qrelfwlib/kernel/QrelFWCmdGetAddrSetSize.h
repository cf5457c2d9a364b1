// Number of members of an address set (opcode 14): 0 the 36-byte name; 36 the size (reply); prints
// "addrset size : N".
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetSize : public CQrelFWCmd {
 public:
  CQrelFWCmdGetAddrSetSize(const pyx_port_t* port, FWAddrSetID_t id) : CQrelFWCmd(port), m_id(id) {}

  uint32_t getOpcode() const override { return 14; }
  uint32_t getMsgSize() const override { return 40; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetID_t m_id;
};

}  // namespace QrelFirewall
