// Statistics of a port's address sets of a kind, count 124-byte records; the
// clear flag asks the kernel to zero what it returns.  Prints six lines per
// set.
#pragma once

#include "kernel/QrelFWCmdAddrSetListQuery.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetStatList
    : public CQrelFWCmdOf<OperationCatalogue::GetAddrSetStatList, CQrelFWCmdAddrSetListQuery> {
 public:
  CQrelFWCmdGetAddrSetStatList(const pyx_port_t* port, FWAddrSetType_t type, uint32_t count,
                               uint32_t clear);

  std::string toString() const override;
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
