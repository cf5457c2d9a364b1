/*
 * Holds a TCP flag match of at most nine bits, prints it in hex and writes it as two bytes of a
 * zeroed payload.
 */
#include "model/QrelFWProtocolSpecTCPFlags.h"

#include <cstdio>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWProtocolSpecTCPFlags::CQrelFWProtocolSpecTCPFlags(uint8_t direction, uint16_t flags,
                                                         bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_flags(flags) {
  if (flags >= 512) throw CInvalidTCPFlagsException(flags);
}

uint32_t CQrelFWProtocolSpecTCPFlags::getType() const {
  return FW_OBJ_PROTOSPEC_TCP_FLAGS;
}

std::string CQrelFWProtocolSpecTCPFlags::toString() const {
  char text[16];
  // At most 11 characters and the terminator, so 16 bytes suffice.
  std::snprintf(text, sizeof text, "flag 0x%04x", m_flags);
  return notPrefix() + text;
}

bool CQrelFWProtocolSpecTCPFlags::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // Flags 0x112 give 0x12 in the first byte and 1 in the second.
  ByteOrder::LE::put8(buf, 0, static_cast<uint8_t>(m_flags & 0xff));
  ByteOrder::LE::put8(buf, 1, static_cast<uint8_t>((m_flags >> 8) & 1));
  return true;
}

}  // namespace QrelFirewall
