// Per-address statistics of an address set, with a flag that asks the
// kernel to clear them.  Only a debug line is produced: callers print the
// entries themselves.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddressStatOfAddrSet
    : public CQrelFWCmdOf<OperationCatalogue::GetAddressStatOfAddrSet, CQrelFWCmdAddrSetQuery> {
 public:
  CQrelFWCmdGetAddressStatOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                    uint32_t clear, uint32_t start)
      : CQrelFWCmdOf(port, id, count, start, kBodySize, Body::kEntrySize), m_clear(clear) {}

  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
  void writeExtra(void* body) const override;

 private:
  uint32_t m_clear;
};

}  // namespace QrelFirewall
