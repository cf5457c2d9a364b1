// Reads state timeouts (opcode 36): the body is the FWTimeout_t whose set
// flags ask for values; the kernel answers the values and clears the flags
// of those it does not report.  Prints each timeout still flagged.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdGetTimeout : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdGetTimeout(const pyx_port_t* port) : CQrelFWCmd(port) {}
  CQrelFWCmdGetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts);
  // One timeout by index or name; an unknown one throws CInvalidTimeoutException.
  CQrelFWCmdGetTimeout(const pyx_port_t* port, uint32_t index);
  CQrelFWCmdGetTimeout(const pyx_port_t* port, const char* name);

  uint32_t getOpcode() const override { return 36; }
  uint32_t getMsgSize() const override { return FWTimeout_t::kSize; }
  std::string toString() const override { return "describe timeout"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWTimeout_t m_timeouts{};
};

}  // namespace QrelFirewall
