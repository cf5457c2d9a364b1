/*
 * Refuses a DSCP value that needs more than six bits and writes an accepted one as a zeroed
 * connection area with the value shifted into place.
 */
#include "model/QrelFWProtocolSpecDSCP.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWProtocolSpecDSCP::CQrelFWProtocolSpecDSCP(uint8_t value)
    : CQrelFWProtocolSpec(0, false), m_value(value) {
  if (value >= 64) throw CUnsupportedException(FW_STATUS_BAD_DSCP_MARKINGS, "bad dscp markings");
}

uint32_t CQrelFWProtocolSpecDSCP::getType() const {
  return FW_OBJ_PROTOSPEC_DSCP;
}

bool CQrelFWProtocolSpecDSCP::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // Bits 5-10 hold the value: 46 gives 0x05c0.
  ByteOrder::LE::put16(buf, 0, static_cast<uint16_t>(m_value << 5));
  return true;
}

}  // namespace QrelFirewall
