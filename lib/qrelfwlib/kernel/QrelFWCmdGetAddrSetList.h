// Names of a port's address sets of a kind (opcode 19), count 36-byte names
// from index start; prints each name.
#pragma once

#include "kernel/QrelFWCmdAddrSetListQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetList : public CQrelFWCmdAddrSetListQuery {
 public:
  static constexpr uint32_t kEntrySize = 36;

  CQrelFWCmdGetAddrSetList(const pyx_port_t* port, FWAddrSetType_t type, uint32_t count,
                           uint32_t start);

  uint32_t getOpcode() const override { return 19; }
  std::string toString() const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
