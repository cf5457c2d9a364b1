// Sets state timeouts: the body is the FWTimeout_t, whose set
// flags say which values the kernel takes.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdSetTimeout : public CQrelFWCmdOf<OperationCatalogue::SetTimeout> {
 public:
  CQrelFWCmdSetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts);
  // One timeout by name; an unknown name throws CInvalidTimeoutException.
  CQrelFWCmdSetTimeout(const pyx_port_t* port, const char* name, uint32_t value);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "unimplemented"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  // An index of 20 or more throws CInvalidTimeoutException.
  void setTimeout(uint32_t index, uint32_t value);

 private:
  FWTimeout_t m_timeouts{};
};

}  // namespace QrelFirewall
