// Address-set statistics and valid flags: the sub-command, the address
// set's name, the family and address, the record's two values; the kernel's
// two answers come back.  Prints the display and valid-flag answers.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdSetAddrSetCfg : public CQrelFWCmdOf<OperationCatalogue::SetAddrSetCfg> {
 public:
  CQrelFWCmdSetAddrSetCfg(const pyx_port_t* port, const FWAddrSetCfg_t* cfg);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "unimplemented"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetCfg_t m_cfg{};
};

}  // namespace QrelFirewall
