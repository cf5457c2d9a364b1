// Destroys one address set (opcode 13): 0 the 36-byte name; 36 u32 zero, the kernel's result word
// in the reply.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyAddrSet : public CQrelFWCmd {
 public:
  CQrelFWCmdDestroyAddrSet(const pyx_port_t* port, FWAddrSetID_t id) : CQrelFWCmd(port), m_id(id) {}

  uint32_t getOpcode() const override { return 13; }
  uint32_t getMsgSize() const override { return 40; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWAddrSetID_t m_id;
};

}  // namespace QrelFirewall
