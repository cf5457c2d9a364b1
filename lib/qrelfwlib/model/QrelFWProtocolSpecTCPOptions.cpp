/*
 * Holds a copy of raw TCP option bytes and gives them as rule text or as a length-prefixed
 * payload. The constructor's length check bounds the loops and copies of the other methods.
 */
#include "model/QrelFWProtocolSpecTCPOptions.h"

#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWProtocolSpecTCPOptions::CQrelFWProtocolSpecTCPOptions(uint8_t direction,
                                                             const uint8_t* options,
                                                             uint32_t length, bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_options(), m_length(length) {
  // Must come before the copy, since m_options has room for only 40 bytes.
  if (length > kMaxLength) throw CTCPOptionsTooLongException(static_cast<int>(length));
  if (length) std::memcpy(m_options, options, length);
}

uint32_t CQrelFWProtocolSpecTCPOptions::getType() const {
  return FW_OBJ_PROTOSPEC_TCP_OPTIONS;
}

std::string CQrelFWProtocolSpecTCPOptions::toString() const {
  // The bytes 02 04 05 b4 give "tcpoptions 0x020405b4", and a length of 0 leaves a bare "0x".
  std::string text = notPrefix() + "tcpoptions 0x";
  for (uint32_t i = 0; i < m_length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", m_options[i]);
    text += hex;
  }
  return text;
}

bool CQrelFWProtocolSpecTCPOptions::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // Four option bytes are stored as 04 00, followed by the options from offset 2.
  ByteOrder::LE::put16(buf, 0, static_cast<uint16_t>(m_length));
  std::memcpy(static_cast<uint8_t*>(buf) + 2, m_options, m_length);
  return true;
}

}  // namespace QrelFirewall
