// Empties one ruleset; the kernel's result word comes back.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdClearRuleSet
    : public CQrelFWCmdNamed<OperationCatalogue::ClearRuleSet, FWRuleSetID_t> {
 public:
  CQrelFWCmdClearRuleSet(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "clear rule of ruleset") {}
};

}  // namespace QrelFirewall
