// Empties one address set; the kernel's result word comes back.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearAddrSet
    : public CQrelFWCmdNamed<OperationCatalogue::ClearAddrSet, FWAddrSetID_t> {
 public:
  CQrelFWCmdClearAddrSet(const pyx_port_t* port, const FWAddrSetID_t& id)
      : CQrelFWCmdNamed(port, id, "delete all from addrset") {}
};

}  // namespace QrelFirewall
