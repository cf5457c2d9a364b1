// A ruleset's jump target, which FW_GetRuleSetJump reads from the reply;
// prints "jumpto ruleset : <target>", the target empty when there is none.
#pragma once

#include "kernel/QrelFWCmdNamed.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetJump
    : public CQrelFWCmdNamed<OperationCatalogue::GetRuleSetJump, FWRuleSetID_t> {
 public:
  CQrelFWCmdGetRuleSetJump(const pyx_port_t* port, const FWRuleSetID_t& name)
      : CQrelFWCmdNamed(port, name, "describe jumpto of ruleset") {}

  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
