/*
 * Holds one IPv6 address as its sixteen raw bytes, copied unchanged to and from the record
 * payload, and orders addresses by 32-bit words.
 */
#include "model/QrelFWAddressIPv6.h"

#include <arpa/inet.h>

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

CQrelFWAddressIPv6::CQrelFWAddressIPv6(const char* text, bool negate) : CQrelFWAddress(negate) {
  // Only 1 means the text was parsed; otherwise the constructor throws and m_address is never
  // used.
  if (string2inetaddr(AF_INET6, text, &m_address) != 1) throw CInvalidAddressException(text);
}

CQrelFWAddressIPv6::CQrelFWAddressIPv6(in6_addr address, bool negate)
    : CQrelFWAddress(negate), m_address(address) {}

CQrelFWAddressIPv6::CQrelFWAddressIPv6(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_address, record->raw + kPayloadOffset, 16);
}

uint32_t CQrelFWAddressIPv6::getType() const {
  return FW_OBJ_ADDRESS_IPV6;
}

std::string CQrelFWAddressIPv6::toString() const {
  return notPrefix() + "ip " + AddressText::ipv6(m_address);
}

bool CQrelFWAddressIPv6::getAddress(in6_addr* address) const {
  *address = m_address;
  return isNegated();
}

void CQrelFWAddressIPv6::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, &m_address, 16);
}

bool CQrelFWAddressIPv6::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv6*>(other);
  // Word 3 carries the most weight and word 0 the least, so words 0 to 2 matter only when word 3
  // is equal. CQrelFWAddressIPv6CIDR goes through the words from 0 upwards instead.
  for (int i = 3; i >= 0; --i) {
    uint32_t a = AddressText::ipv6Word(m_address, i), b = AddressText::ipv6Word(o->m_address, i);
    if (a != b) return a < b;
  }
  // Equal addresses are not below each other, as a strict ordering requires.
  return false;
}

}  // namespace QrelFirewall
