// Names of a port's address sets of a kind, count 36-byte names from index
// start; prints each name.
#pragma once

#include "kernel/QrelFWCmdAddrSetListQuery.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetList
    : public CQrelFWCmdOf<OperationCatalogue::GetAddrSetList, CQrelFWCmdAddrSetListQuery> {
 public:
  CQrelFWCmdGetAddrSetList(const pyx_port_t* port, FWAddrSetType_t type, uint32_t count,
                           uint32_t start);

  std::string toString() const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
