// A ruleset's jump target, which FW_GetRuleSetJump reads from the reply.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetJump
    : public CQrelFWCmdNamed<OperationCatalogue::GetRuleSetJump, FWRuleSetID_t> {
 public:
  CQrelFWCmdGetRuleSetJump(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "describe jumpto of ruleset") {}
};

}  // namespace QrelFirewall
