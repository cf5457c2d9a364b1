/*
 * Keeps a first and a last MAC address and makes each constructor finish with check(), so a range
 * in the wrong order never becomes an object. Malformed text throws CInvalidAddressException,
 * while well-formed text in the wrong order throws CInvalidEtherRangeException. Sorting uses a
 * different byte significance from that order test.
 */
#include "model/QrelFWAddressEtherRange.h"

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWAddressEtherMask.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWAddressEtherRange::CQrelFWAddressEtherRange(const char* text) : CQrelFWAddress(false) {
  if (!scanMacPair(text, '-', &m_first, &m_last)) throw CInvalidAddressException(text);
  check();
}

CQrelFWAddressEtherRange::CQrelFWAddressEtherRange(fw_ether_t first, fw_ether_t last, bool negate)
    : CQrelFWAddress(negate), m_first(first), m_last(last) {
  check();
}

CQrelFWAddressEtherRange::CQrelFWAddressEtherRange(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(m_first.octet, record->raw + kPayloadOffset, 6);
  std::memcpy(m_last.octet, record->raw + kPayloadOffset + 6, 6);
  // A record gets the same order test as text, so its bytes cannot bring in a reversed range.
  check();
}

void CQrelFWAddressEtherRange::check() const {
  // The test is strict, so a range whose two ends are equal is refused too.
  if (!AddressText::macBelow(m_first.octet, m_last.octet)) {
    std::string text = "invalid ethernet range: " + AddressText::mac(m_first.octet) + "-" +
                       AddressText::mac(m_last.octet);
    throw CInvalidEtherRangeException(text.c_str());
  }
}

uint32_t CQrelFWAddressEtherRange::getType() const {
  return FW_OBJ_ADDRESS_ETHER_RANGE;
}

std::string CQrelFWAddressEtherRange::toString() const {
  return notPrefix() + "mac " + AddressText::mac(m_first.octet) + "-" +
         AddressText::mac(m_last.octet);
}

bool CQrelFWAddressEtherRange::getMacRange(fw_ether_t* first, fw_ether_t* last) const {
  *first = m_first;
  *last = m_last;
  return isNegated();
}

void CQrelFWAddressEtherRange::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, m_first.octet, 6);
  std::memcpy(record + kPayloadOffset + 6, m_last.octet, 6);
}

bool CQrelFWAddressEtherRange::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressEtherRange*>(other);
  // memcmp treats the first octet as most significant, unlike check(); the last address is looked
  // at only when the first ones match.
  int c = std::memcmp(m_first.octet, o->m_first.octet, 6);
  return c != 0 ? c < 0 : std::memcmp(m_last.octet, o->m_last.octet, 6) < 0;
}

}  // namespace QrelFirewall
