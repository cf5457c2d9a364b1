// Number of address sets of a kind; prints "addrset count : N".
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetAddrSetCount : public CQrelFWCmdOf<OperationCatalogue::GetAddrSetCount> {
 public:
  // A kind of 4 or more throws CInvalidAddrSetTypeException.
  CQrelFWCmdGetAddrSetCount(const pyx_port_t* port, FWAddrSetType_t type);

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetType_t m_type;
};

}  // namespace QrelFirewall
