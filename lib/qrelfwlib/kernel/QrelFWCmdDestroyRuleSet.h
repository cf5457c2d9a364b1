// Destroys one ruleset of a port (opcode 7); body: the 64-byte name.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdDestroyRuleSet : public CQrelFWCmd {
 public:
  CQrelFWCmdDestroyRuleSet(const pyx_port_t* port, FWRuleSetID_t name)
      : CQrelFWCmd(port), m_name(name) {}

  uint32_t getOpcode() const override { return 7; }
  uint32_t getMsgSize() const override { return 64; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWRuleSetID_t m_name;
};

}  // namespace QrelFirewall
