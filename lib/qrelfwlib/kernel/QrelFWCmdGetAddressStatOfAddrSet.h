// Per-address statistics of an address set (opcode 17): 48 the clear flag;
// 52 entries returned (reply); 80-byte entries from 56.  Only a debug line
// is produced: callers print the entries themselves.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddressStatOfAddrSet : public CQrelFWCmdAddrSetQuery {
 public:
  static constexpr uint32_t kEntrySize = 80;

  CQrelFWCmdGetAddressStatOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                    uint32_t clear, uint32_t start)
      : CQrelFWCmdAddrSetQuery(port, id, count, start, 56, kEntrySize), m_clear(clear) {}

  uint32_t getOpcode() const override { return 17; }
  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
  void writeExtra(void* body) const override;

 private:
  uint32_t m_clear;
};

}  // namespace QrelFirewall
