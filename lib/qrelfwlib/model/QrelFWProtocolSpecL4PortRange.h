// CQrelFWProtocolSpecL4PortRange: TCP/UDP ports low-high, low strictly below
// high; text "port %d-%d".  Payload (6 bytes): low, high in network order, 0.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecL4PortRange : public CQrelFWProtocolSpec {
 public:
  CQrelFWProtocolSpecL4PortRange(uint8_t direction, uint16_t low, uint16_t high, bool negate);
  // "low-high" (or "low:high"), low below high; not negated.
  CQrelFWProtocolSpecL4PortRange(uint8_t direction, const char* text);

  uint32_t getMsgSize() const override { return 6; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kPortRange; }

  uint16_t getLow() const { return m_low; }
  uint16_t getHigh() const { return m_high; }

 private:
  uint16_t m_low;
  uint16_t m_high;
};

}  // namespace QrelFirewall
