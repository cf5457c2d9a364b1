// CQrelFWProtocolSpecTCPOptions: raw TCP option bytes, at most 40; text
// "tcpoptions 0x" + two hex digits per byte.  Payload (42 bytes): u16 length
// (little-endian), then 40 option bytes, unused ones 0.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecTCPOptions : public CQrelFWProtocolSpec {
 public:
  static constexpr uint32_t kMaxLength = 40;

  // A length above 40 throws CTCPOptionsTooLongException.
  CQrelFWProtocolSpecTCPOptions(uint8_t direction, const uint8_t* options, uint32_t length,
                                bool negate);

  uint32_t getMsgSize() const override { return 42; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kTCPOptions; }

  uint32_t getLength() const { return m_length; }
  const uint8_t* getOptions() const { return m_options; }

 private:
  uint8_t m_options[kMaxLength];
  uint32_t m_length;
};

}  // namespace QrelFirewall
