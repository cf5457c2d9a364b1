/*
 * Writes the record of a stateless spec: a zeroed connection area of 56 bytes in which only bit 0
 * is set.
 */
#include "model/QrelFWProtocolSpecStateless.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"

namespace QrelFirewall {

uint32_t CQrelFWProtocolSpecStateless::getType() const {
  return FW_OBJ_PROTOSPEC_STATELESS;
}

bool CQrelFWProtocolSpecStateless::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  ByteOrder::LE::put8(buf, 0, 1);
  return true;
}

}  // namespace QrelFirewall
