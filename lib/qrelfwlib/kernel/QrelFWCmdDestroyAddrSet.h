// Destroys one address set; the kernel's result word comes back.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyAddrSet
    : public CQrelFWCmdNamed<OperationCatalogue::DestroyAddrSet, FWAddrSetID_t> {
 public:
  CQrelFWCmdDestroyAddrSet(const pyx_port_t* port, const FWAddrSetID_t& id)
      : CQrelFWCmdNamed(port, id, "destroy addrset") {}
};

}  // namespace QrelFirewall
