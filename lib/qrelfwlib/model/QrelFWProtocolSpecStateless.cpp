#include "model/QrelFWProtocolSpecStateless.h"

#include "model/QrelFWObjectType.h"
#include "support/ByteOrder.h"

namespace QrelFirewall {

uint32_t CQrelFWProtocolSpecStateless::getType() const {
  return FW_OBJ_PROTOSPEC_STATELESS;
}

bool CQrelFWProtocolSpecStateless::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  LE::put8(buf, 0, 1);
  return true;
}

}  // namespace QrelFirewall
