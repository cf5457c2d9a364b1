// CQrelFWProtocolSpecDSCP: a DSCP value 0-63; text "dscp %d".  It lives in
// bits 5-10 of the connection area's first word, so its record is a
// connection area with those bits alone.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecDSCP : public CQrelFWProtocolSpec {
 public:
  // 64 or more throws CUnsupportedException (status 58).
  explicit CQrelFWProtocolSpecDSCP(uint8_t value);

  uint32_t getMsgSize() const override { return 56; }
  uint32_t getType() const override;
  std::string toString() const override { return "dscp " + std::to_string(m_value); }
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kDSCP; }

  uint8_t getValue() const { return m_value; }

 private:
  uint8_t m_value;
};

}  // namespace QrelFirewall
