/*
 * Holds an IPv6 range, applying one order test, AddressText::ipv6NotAbove, on every way in. Text
 * that fails to split, parse or pass that test throws CInvalidAddressException, while raw values
 * and records throw CInvalidIPv6RangeException from check(). The payload is the two addresses back
 * to back, sixteen bytes each.
 */
#include "model/QrelFWAddressIPv6Range.h"

#include <arpa/inet.h>

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

CQrelFWAddressIPv6Range::CQrelFWAddressIPv6Range(const char* text, bool negate)
    : CQrelFWAddress(negate) {
  std::string head, tail;
  // Evaluation stops at the first failure, so the order test never sees an address that was not
  // parsed.
  if (!AddressText::split(text, '-', &head, &tail) ||
      string2inetaddr(AF_INET6, head.c_str(), &m_first) != 1 ||
      string2inetaddr(AF_INET6, tail.c_str(), &m_last) != 1 ||
      !AddressText::ipv6NotAbove(m_first, m_last)) {
    throw CInvalidAddressException(text);
  }
}

CQrelFWAddressIPv6Range::CQrelFWAddressIPv6Range(in6_addr first, in6_addr last, bool negate)
    : CQrelFWAddress(negate), m_first(first), m_last(last) {
  check();
}

CQrelFWAddressIPv6Range::CQrelFWAddressIPv6Range(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_first, record->raw + kPayloadOffset, 16);
  // The payload starts at 4, so the last address takes record bytes 20 to 35.
  std::memcpy(&m_last, record->raw + kPayloadOffset + 16, 16);
  check();
}

// The same order as the text form, so a range read back from its own record
// is accepted again.
void CQrelFWAddressIPv6Range::check() const {
  if (!AddressText::ipv6NotAbove(m_first, m_last)) {
    throw CInvalidIPv6RangeException(&m_first, &m_last);
  }
}

uint32_t CQrelFWAddressIPv6Range::getType() const {
  return FW_OBJ_ADDRESS_IPV6_RANGE;
}

std::string CQrelFWAddressIPv6Range::toString() const {
  return notPrefix() + "ip " + AddressText::ipv6(m_first) + "-" + AddressText::ipv6(m_last);
}

// The result is the negation flag; both outputs are filled whatever it is.
bool CQrelFWAddressIPv6Range::getRange(in6_addr* first, in6_addr* last) const {
  *first = m_first;
  *last = m_last;
  return isNegated();
}

void CQrelFWAddressIPv6Range::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, &m_first, 16);
  std::memcpy(record + kPayloadOffset + 16, &m_last, 16);
}

bool CQrelFWAddressIPv6Range::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv6Range*>(other);
  // The last address comes first in both arrays, making it the main sort key; the first address is
  // compared only when the last ones are equal.
  const in6_addr* mine[2] = {&m_last, &m_first};
  const in6_addr* theirs[2] = {&o->m_last, &o->m_first};
  for (int f = 0; f < 2; ++f) {
    // Words run from 3 down to 0, the same weighting as in CQrelFWAddressIPv6, so single addresses
    // and range ends sort alike.
    for (int i = 3; i >= 0; --i) {
      uint32_t a = AddressText::ipv6Word(*mine[f], i), b = AddressText::ipv6Word(*theirs[f], i);
      if (a != b) return a < b;
    }
  }
  // Reached when both ends match; false keeps equal ranges equivalent in a sort.
  return false;
}

}  // namespace QrelFirewall
