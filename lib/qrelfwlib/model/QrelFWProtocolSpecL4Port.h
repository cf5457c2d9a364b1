// CQrelFWProtocolSpecL4Port: one TCP/UDP port; text "port %d".
// Payload (2 bytes): the port in network order.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecL4Port : public CQrelFWProtocolSpec {
 public:
  CQrelFWProtocolSpecL4Port(uint8_t direction, uint16_t port, bool negate);
  // Decimal 0-65535, else CInvalidL4PortException; not negated.
  CQrelFWProtocolSpecL4Port(uint8_t direction, const char* text);

  uint32_t getMsgSize() const override { return 2; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kPort; }

  uint16_t getPort() const { return m_port; }

 private:
  uint16_t m_port;
};

}  // namespace QrelFirewall
