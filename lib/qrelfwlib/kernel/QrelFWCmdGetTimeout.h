// Reads state timeouts: the body is the FWTimeout_t whose set
// flags ask for values; the kernel answers the values and clears the flags
// of those it does not report.  Prints each timeout still flagged.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdGetTimeout : public CQrelFWCmdOf<OperationCatalogue::GetTimeout> {
 public:
  explicit CQrelFWCmdGetTimeout(const pyx_port_t* port) : CQrelFWCmdOf(port) {}
  CQrelFWCmdGetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts);
  // One timeout by index or name; an unknown one throws CInvalidTimeoutException.
  CQrelFWCmdGetTimeout(const pyx_port_t* port, uint32_t index);
  CQrelFWCmdGetTimeout(const pyx_port_t* port, const char* name);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "describe timeout"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWTimeout_t m_timeouts{};
};

}  // namespace QrelFirewall
