// Empties one address set (opcode 45): 0 the 36-byte name; 36..43 zero, the kernel's result word at
// 36 in the reply.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearAddrSet : public CQrelFWCmdNamed<FWAddrSetID_t> {
 public:
  CQrelFWCmdClearAddrSet(const pyx_port_t* port, const FWAddrSetID_t& id)
      : CQrelFWCmdNamed(port, id, "delete all from addrset") {}

  uint32_t getOpcode() const override { return 45; }
  uint32_t getMsgSize() const override { return 44; }
};

}  // namespace QrelFirewall
