/*
 * Takes just the negation flag from a record and writes back just the type, refusing a buffer
 * shorter than getMsgSize() before it touches the buffer or the written count.
 */
#include "model/QrelFWAddressAny.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"

namespace QrelFirewall {

CQrelFWAddressAny::CQrelFWAddressAny(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {}

uint32_t CQrelFWAddressAny::getType() const {
  return FW_OBJ_ADDRESS_ANY;
}

bool CQrelFWAddressAny::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  ByteOrder::LE::put16(buf, kTypeOffset, static_cast<uint16_t>(getType()));
  if (written) *written = getMsgSize();
  return true;
}

}  // namespace QrelFirewall
