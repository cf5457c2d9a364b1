// A page of a port's connection records from the kernel's position to
// start from; the reply holds the number returned and the 246-byte records.
// Prints one line per connection.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetConnectionStat : public CQrelFWCmdOf<OperationCatalogue::GetConnectionStat> {
 public:
  // A count whose body does not fit 32 bits throws CIntegerOverflowException.
  CQrelFWCmdGetConnectionStat(const pyx_port_t* port, uint32_t unused, uint32_t count,
                              uint64_t start);

  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  uint32_t m_count;
  uint64_t m_start;
};

}  // namespace QrelFirewall
