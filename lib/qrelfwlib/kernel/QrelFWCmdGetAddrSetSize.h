// Number of members of an address set; prints "addrset size : N".
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetSize : public CQrelFWCmdOf<OperationCatalogue::GetAddrSetSize> {
 public:
  CQrelFWCmdGetAddrSetSize(const pyx_port_t* port, FWAddrSetID_t id)
      : CQrelFWCmdOf(port), m_id(id) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetID_t m_id;
};

}  // namespace QrelFirewall
