// Applies the connection setting to the connections a filter record
// selects; the kernel's result comes back after the filter.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWConnections.h"

namespace QrelFirewall {

class CQrelFWCmdSetConnectionByFilter
    : public CQrelFWCmdOf<OperationCatalogue::SetConnectionByFilter> {
 public:
  // A null filter throws (3): there is nothing to select by.
  CQrelFWCmdSetConnectionByFilter(const pyx_port_t* port, const FWConnectionFilter_t* filter);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "set connection " + portToString("of"); }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  FWConnectionFilter_t m_filter;
};

}  // namespace QrelFirewall
