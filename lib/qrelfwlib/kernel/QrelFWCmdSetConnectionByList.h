// Applies the connection setting to listed connections: the number of
// connections, the kernel's result in the reply, then the 40-byte connection
// records in list order.
#pragma once

#include <memory>

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWConnectionList.h"

namespace QrelFirewall {

class CQrelFWCmdSetConnectionByList : public CQrelFWCmdOf<OperationCatalogue::SetConnectionByList> {
 public:
  // A count whose body does not fit 32 bits throws CIntegerOverflowException.
  CQrelFWCmdSetConnectionByList(const pyx_port_t* port, uint32_t count,
                                const FWConnection_t* records);
  // Takes the list over.
  CQrelFWCmdSetConnectionByList(const pyx_port_t* port, CQrelFWConnectionList* list);

  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  std::unique_ptr<CQrelFWConnectionList> m_list;
};

}  // namespace QrelFirewall
