// Destroys one ruleset of a port.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyRuleSet
    : public CQrelFWCmdNamed<OperationCatalogue::DestroyRuleSet, FWRuleSetID_t> {
 public:
  CQrelFWCmdDestroyRuleSet(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "destroy ruleset") {}
};

}  // namespace QrelFirewall
