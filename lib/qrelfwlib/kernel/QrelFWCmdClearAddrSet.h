// Empties one address set (opcode 45): 0 the 36-byte name; 36..43 zero, the kernel's result word at
// 36 in the reply.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearAddrSet : public CQrelFWCmd {
 public:
  CQrelFWCmdClearAddrSet(const pyx_port_t* port, FWAddrSetID_t id) : CQrelFWCmd(port), m_id(id) {}

  uint32_t getOpcode() const override { return 45; }
  uint32_t getMsgSize() const override { return 44; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWAddrSetID_t m_id;
};

}  // namespace QrelFirewall
