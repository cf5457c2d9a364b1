// Removes a ruleset's jump target.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

// Binds only the catalogue entry, the name type and the command text; everything else is inherited
// from CQrelFWCmdNamed.
class CQrelFWCmdClearRuleSetJump
    : public CQrelFWCmdNamed<OperationCatalogue::ClearRuleSetJump, FWRuleSetID_t> {
 public:
  CQrelFWCmdClearRuleSetJump(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "clear jumpto of ruleset") {}
};

}  // namespace QrelFirewall
