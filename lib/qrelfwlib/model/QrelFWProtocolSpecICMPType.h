// CQrelFWProtocolSpecICMPType: an ICMP type, optionally with a code; text
// "icmptype %d" or "typecode %d:%d".  Payload (6 bytes): u8 flags (bit 0 type
// present, bit 1 code present), 3 bytes 0, u8 type, u8 code.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecICMPType : public CQrelFWProtocolSpec {
 public:
  CQrelFWProtocolSpecICMPType(uint8_t direction, uint8_t type, bool negate);
  CQrelFWProtocolSpecICMPType(uint8_t direction, uint8_t type, uint8_t code, bool negate);

  uint32_t getMsgSize() const override { return 6; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kICMPType; }

  uint8_t getICMPType() const { return m_type; }
  bool hasCode() const { return m_hasCode != 0; }
  uint8_t getCode() const { return m_code; }

 private:
  uint8_t m_type;
  uint8_t m_hasCode;
  uint8_t m_code;
};

}  // namespace QrelFirewall
