// The members of an address set, 40-byte address records, each printed as
// its text.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddressOfAddrSet
    : public CQrelFWCmdOf<OperationCatalogue::GetAddressOfAddrSet, CQrelFWCmdAddrSetQuery> {
 public:
  CQrelFWCmdGetAddressOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                uint32_t start)
      : CQrelFWCmdOf(port, id, count, start, kBodySize, Body::kEntrySize) {}

  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
