// The members of an address set with their valid counts (opcode 16):
// packed 41-byte entries from 52, the address record and a u8 valid count.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrValidOfAddrSet : public CQrelFWCmdAddrSetQuery {
 public:
  static constexpr uint32_t kEntrySize = 41;

  CQrelFWCmdGetAddrValidOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                  uint32_t start)
      : CQrelFWCmdAddrSetQuery(port, id, count, start, 52, kEntrySize) {}

  uint32_t getOpcode() const override { return 16; }
  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
