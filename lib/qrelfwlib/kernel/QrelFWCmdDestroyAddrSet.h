// Destroys one address set (opcode 13): 0 the 36-byte name; 36 u32 zero, the kernel's result word
// in the reply.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyAddrSet : public CQrelFWCmdNamed<FWAddrSetID_t> {
 public:
  CQrelFWCmdDestroyAddrSet(const pyx_port_t* port, const FWAddrSetID_t& id)
      : CQrelFWCmdNamed(port, id, "destroy addrset") {}

  uint32_t getOpcode() const override { return 13; }
  uint32_t getMsgSize() const override { return 40; }
};

}  // namespace QrelFirewall
