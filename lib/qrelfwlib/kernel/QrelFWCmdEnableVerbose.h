// The kernel module's own log level: one u32, bits 0-23 the component (1
// dp, 2 cp), bits 24-27 the level (0 to 15).
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdEnableVerbose : public CQrelFWCmdOf<OperationCatalogue::EnableVerbose> {
 public:
  // Another component or a level of 16 or more throws CUnsupportedException.
  CQrelFWCmdEnableVerbose(const pyx_port_t* port, uint32_t component, uint32_t level);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  uint32_t m_component;
  uint32_t m_level;
};

}  // namespace QrelFirewall
