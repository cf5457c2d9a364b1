// Sets state timeouts (opcode 35): the body is the FWTimeout_t, whose set
// flags say which values the kernel takes.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdSetTimeout : public CQrelFWCmd {
 public:
  CQrelFWCmdSetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts);
  // One timeout by name; an unknown name throws CInvalidTimeoutException.
  CQrelFWCmdSetTimeout(const pyx_port_t* port, const char* name, uint32_t value);

  uint32_t getOpcode() const override { return 35; }
  uint32_t getMsgSize() const override { return FWTimeout_t::kSize; }
  std::string toString() const override { return "unimplemented"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  // An index of 20 or more throws CInvalidTimeoutException.
  void setTimeout(uint32_t index, uint32_t value);

 private:
  FWTimeout_t m_timeouts{};
};

}  // namespace QrelFirewall
