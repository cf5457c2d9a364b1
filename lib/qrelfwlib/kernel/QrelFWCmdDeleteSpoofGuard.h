// Removes a port's spoofguard entry (opcode 24): 0 the MAC when one is
// held, else zero; 8 bytes in all.
#pragma once

#include <memory>

#include "kernel/QrelFWCmd.h"
#include "model/QrelFWAddressEther.h"

namespace QrelFirewall {

class CQrelFWCmdDeleteSpoofGuard : public CQrelFWCmd {
 public:
  // Takes mac (or null) over.
  CQrelFWCmdDeleteSpoofGuard(const pyx_port_t* port, CQrelFWAddressEther* mac)
      : CQrelFWCmd(port), m_mac(mac) {}

  uint32_t getOpcode() const override { return 24; }
  uint32_t getMsgSize() const override { return 8; }
  std::string toString() const override { return "delete spoofguard"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  std::unique_ptr<CQrelFWAddressEther> m_mac;
};

}  // namespace QrelFirewall
