// The members of an address set with their valid counts: packed 41-byte
// entries, the address record and a u8 valid count.
#pragma once

#include "kernel/QrelFWCmdAddrSetQuery.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrValidOfAddrSet
    : public CQrelFWCmdOf<OperationCatalogue::GetAddrValidOfAddrSet, CQrelFWCmdAddrSetQuery> {
 public:
  CQrelFWCmdGetAddrValidOfAddrSet(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count,
                                  uint32_t start)
      : CQrelFWCmdOf(port, id, count, start, kBodySize, Body::kEntrySize) {}

  void parseReply(void* reply, uint32_t size) override;

 protected:
  std::string textPrefix() const override;
};

}  // namespace QrelFirewall
