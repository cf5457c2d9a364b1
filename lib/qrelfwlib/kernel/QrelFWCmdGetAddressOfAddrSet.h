// The members of an address set (opcode 15), 40-byte address records from
// 52, each printed as its text.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddressOfAddrSet : public CQrelFWCmdAddrSetQuery {
 public:
  static constexpr uint32_t kEntrySize = 40;

  CQrelFWCmdGetAddressOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                uint32_t start)
      : CQrelFWCmdAddrSetQuery(port, id, count, start, 52, kEntrySize) {}

  uint32_t getOpcode() const override { return 15; }
  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
