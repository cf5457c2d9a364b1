// Statistics of a port's address sets of a kind (opcode 20), count 124-byte
// records; the clear flag asks the kernel to zero what it returns.  Prints
// six lines per set.
#pragma once

#include "kernel/QrelFWCmdAddrSetListQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetStatList : public CQrelFWCmdAddrSetListQuery {
 public:
  static constexpr uint32_t kEntrySize = 124;

  CQrelFWCmdGetAddrSetStatList(const pyx_port_t* port, FWAddrSetType_t type, uint32_t count,
                               uint32_t clear);

  uint32_t getOpcode() const override { return 20; }
  std::string toString() const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
