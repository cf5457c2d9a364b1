// CQrelFWProtocolSpecTCPFlags: nine TCP flag bits; text "flag 0x%04x".
// Payload (6 bytes): flag bits 0-7, then bit 8 in bit 0 of the next byte.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecTCPFlags : public CQrelFWProtocolSpec {
 public:
  // Flags of 512 or more throw CInvalidTCPFlagsException.
  CQrelFWProtocolSpecTCPFlags(uint8_t direction, uint16_t flags, bool negate);

  uint32_t getMsgSize() const override { return 6; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kTCPFlags; }

  uint16_t getFlags() const { return m_flags; }

 private:
  uint16_t m_flags;
};

}  // namespace QrelFirewall
