// Removes a port's spoofguard entry, naming its MAC when one is held.
#pragma once

#include <memory>

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWAddressEther.h"

namespace QrelFirewall {

class CQrelFWCmdDeleteSpoofGuard : public CQrelFWCmdOf<OperationCatalogue::DeleteSpoofGuard> {
 public:
  // Takes mac (or null) over.
  CQrelFWCmdDeleteSpoofGuard(const pyx_port_t* port, CQrelFWAddressEther* mac)
      : CQrelFWCmdOf(port), m_mac(mac) {}

  uint32_t getMsgSize() const override { return kBodySize; }
  std::string toString() const override { return "delete spoofguard"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  std::unique_ptr<CQrelFWAddressEther> m_mac;
};

}  // namespace QrelFirewall
