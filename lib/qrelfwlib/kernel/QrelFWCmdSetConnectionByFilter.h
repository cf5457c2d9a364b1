// Applies the connection setting to the connections a filter record selects
// (opcode 47): 0 the 80-byte filter; 80 u32 the kernel's result (reply).
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWConnections.h"

namespace QrelFirewall {

class CQrelFWCmdSetConnectionByFilter : public CQrelFWCmd {
 public:
  // A null filter throws (3): there is nothing to select by.
  CQrelFWCmdSetConnectionByFilter(const pyx_port_t* port, const FWConnectionFilter_t* filter);

  uint32_t getOpcode() const override { return 47; }
  uint32_t getMsgSize() const override { return FWConnectionFilter_t::kSize + 4; }
  std::string toString() const override { return "set connection " + portToString("of"); }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWConnectionFilter_t m_filter;
};

}  // namespace QrelFirewall
