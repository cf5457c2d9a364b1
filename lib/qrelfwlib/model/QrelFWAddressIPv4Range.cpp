/*
 * Holds an IPv4 range and lets no constructor finish unless the first address is below the last.
 * Text failures of any kind, a wrong order included, throw CInvalidAddressException; raw values
 * and records go through check() and throw CInvalidIPv4RangeException. Addresses stay in network
 * order except while being compared.
 */
#include "model/QrelFWAddressIPv4Range.h"

#include <arpa/inet.h>

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

namespace {

bool ordered(in_addr first, in_addr last) {
  return ntohl(first.s_addr) < ntohl(last.s_addr);
}

}  // namespace

CQrelFWAddressIPv4Range::CQrelFWAddressIPv4Range(const char* text, bool negate)
    : CQrelFWAddress(negate) {
  std::string head, tail;
  // The order of these tests matters: ordered() may read both addresses only after each has been
  // parsed.
  if (!AddressText::split(text, '-', &head, &tail) ||
      string2inetaddr(AF_INET, head.c_str(), &m_first) != 1 ||
      string2inetaddr(AF_INET, tail.c_str(), &m_last) != 1 || !ordered(m_first, m_last)) {
    throw CInvalidAddressException(text);
  }
}

CQrelFWAddressIPv4Range::CQrelFWAddressIPv4Range(in_addr first, in_addr last, bool negate)
    : CQrelFWAddress(negate), m_first(first), m_last(last) {
  check();
}

CQrelFWAddressIPv4Range::CQrelFWAddressIPv4Range(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_first, record->raw + kPayloadOffset, 4);
  std::memcpy(&m_last, record->raw + kPayloadOffset + 4, 4);
  check();
}

void CQrelFWAddressIPv4Range::check() const {
  if (!ordered(m_first, m_last)) throw CInvalidIPv4RangeException(&m_first, &m_last);
}

uint32_t CQrelFWAddressIPv4Range::getType() const {
  return FW_OBJ_ADDRESS_IPV4_RANGE;
}

std::string CQrelFWAddressIPv4Range::toString() const {
  return notPrefix() + "ip " + AddressText::ipv4(m_first) + "-" + AddressText::ipv4(m_last);
}

bool CQrelFWAddressIPv4Range::getRange(in_addr* first, in_addr* last) const {
  *first = m_first;
  *last = m_last;
  return isNegated();
}

void CQrelFWAddressIPv4Range::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, &m_first, 4);
  std::memcpy(record + kPayloadOffset + 4, &m_last, 4);
}

bool CQrelFWAddressIPv4Range::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv4Range*>(other);
  uint32_t a[2] = {ntohl(m_last.s_addr), ntohl(m_first.s_addr)};
  uint32_t b[2] = {ntohl(o->m_last.s_addr), ntohl(o->m_first.s_addr)};
  return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
}

}  // namespace QrelFirewall
