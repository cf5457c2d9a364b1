/*
 * Holds an address set's id in a fixed, zero-padded buffer that is copied whole into the record.
 * Both constructors go through setId, so caller text and record text meet the same length check.
 */
#include "model/QrelFWAddrSetID.h"

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWAddrSetID::CQrelFWAddrSetID(const char* id, bool negate) : CQrelFWAddress(negate) {
  setId(id);
}

CQrelFWAddrSetID::CQrelFWAddrSetID(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  uint16_t type = ByteOrder::LE::get16(record->raw, kTypeOffset);
  if (type != FW_OBJ_ADDRSET_ID) throw CInvalidAddressException("invalid address type", type);
  setId(ByteOrder::LE::getText(record->raw, kPayloadOffset, FWAddrSetID_t::kSize).c_str());
}

void CQrelFWAddrSetID::setId(const char* id) {
  // The NUL counts too: 35 characters fit, 36 throw before anything is copied.
  if (std::strlen(id) + 1 > sizeof m_id) throw CIDTooLongException(id);
  // writePayload and getId copy the whole buffer, so the bytes after a short id must be zero.
  std::memset(m_id, 0, sizeof m_id);
  std::strcpy(m_id, id);
}

uint32_t CQrelFWAddrSetID::getType() const {
  return FW_OBJ_ADDRSET_ID;
}

std::string CQrelFWAddrSetID::toString() const {
  return notPrefix() + "addrset " + m_id;
}

bool CQrelFWAddrSetID::getId(char* id) const {
  std::memcpy(id, m_id, sizeof m_id);
  // The result is the negate flag, not a sign of success.
  return isNegated();
}

void CQrelFWAddrSetID::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, m_id, sizeof m_id);
}

bool CQrelFWAddrSetID::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddrSetID*>(other);
  return std::strcmp(m_id, o->m_id) < 0;
}

}  // namespace QrelFirewall
