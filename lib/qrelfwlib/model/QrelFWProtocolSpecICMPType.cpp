/*
 * Prints an ICMP match and writes its payload, with m_hasCode, fixed by the constructor used,
 * deciding whether the code takes part.
 */
#include "model/QrelFWProtocolSpecICMPType.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"

namespace QrelFirewall {

CQrelFWProtocolSpecICMPType::CQrelFWProtocolSpecICMPType(uint8_t direction, uint8_t type,
                                                         bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_type(type), m_hasCode(0), m_code(0) {}

// Code 0 is a real match here, not a missing code, which is why a separate flag records its
// presence.
CQrelFWProtocolSpecICMPType::CQrelFWProtocolSpecICMPType(uint8_t direction, uint8_t type,
                                                         uint8_t code, bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_type(type), m_hasCode(1), m_code(code) {}

uint32_t CQrelFWProtocolSpecICMPType::getType() const {
  return FW_OBJ_PROTOSPEC_ICMP_TYPE;
}

std::string CQrelFWProtocolSpecICMPType::toString() const {
  if (m_hasCode) {
    return notPrefix() + "typecode " + std::to_string(m_type) + ":" + std::to_string(m_code);
  }
  return notPrefix() + "icmptype " + std::to_string(m_type);
}

bool CQrelFWProtocolSpecICMPType::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // Type 3 with code 1 is written as 3, 0, 0, 0, 3, 1; without a code the first byte is 1 and the
  // last 0.
  ByteOrder::LE::put8(buf, 0, static_cast<uint8_t>(1 | (m_hasCode ? 2 : 0)));
  ByteOrder::LE::put8(buf, 4, m_type);
  ByteOrder::LE::put8(buf, 5, m_hasCode ? m_code : 0);
  return true;
}

}  // namespace QrelFirewall
