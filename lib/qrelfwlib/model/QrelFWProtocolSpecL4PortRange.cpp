/*
 * Builds a port range from two numbers or from text, prints it and writes it as a payload; both
 * constructors throw unless the range passes their check, so m_low stays below m_high.
 */
#include "model/QrelFWProtocolSpecL4PortRange.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

CQrelFWProtocolSpecL4PortRange::CQrelFWProtocolSpecL4PortRange(uint8_t direction, uint16_t low,
                                                               uint16_t high, bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_low(low), m_high(high) {
  // Equal ends are refused too: 80-80 throws, and a single port needs CQrelFWProtocolSpecL4Port.
  if (low >= high) throw CInvalidL4PortRangeException(low, high);
}

CQrelFWProtocolSpecL4PortRange::CQrelFWProtocolSpecL4PortRange(uint8_t direction, const char* text)
    : CQrelFWProtocolSpec(direction, false), m_low(0), m_high(0) {
  int low = 0, high = 0;
  if (!string2strictportrange(text, &low, &high)) throw CInvalidL4PortRangeException(text);
  m_low = static_cast<uint16_t>(low);
  m_high = static_cast<uint16_t>(high);
}

uint32_t CQrelFWProtocolSpecL4PortRange::getType() const {
  return FW_OBJ_PROTOSPEC_L4PORT_RANGE;
}

std::string CQrelFWProtocolSpecL4PortRange::toString() const {
  return notPrefix() + "port " + std::to_string(m_low) + "-" + std::to_string(m_high);
}

bool CQrelFWProtocolSpecL4PortRange::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // For 1000-2000 the bytes are 0x03, 0xe8, 0x07, 0xd0; the last two of the six keep the zeros
  // from beginPayload.
  ByteOrder::BE::put16(buf, 0, m_low);
  ByteOrder::BE::put16(buf, 2, m_high);
  return true;
}

}  // namespace QrelFirewall
