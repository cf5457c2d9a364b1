/*
 * Holds one IPv4 address in network byte order, which lets the record payload be a plain four-byte
 * copy in both directions; only the comparison converts it to a host number.
 */
#include "model/QrelFWAddressIPv4.h"

#include <arpa/inet.h>

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

CQrelFWAddressIPv4::CQrelFWAddressIPv4(const char* text, bool negate) : CQrelFWAddress(negate) {
  // Any result other than 1 counts as failure, and the exception carries the text as given.
  if (string2inetaddr(AF_INET, text, &m_address) != 1) throw CInvalidAddressException(text);
}

CQrelFWAddressIPv4::CQrelFWAddressIPv4(in_addr address, bool negate)
    : CQrelFWAddress(negate), m_address(address) {}

CQrelFWAddressIPv4::CQrelFWAddressIPv4(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_address, record->raw + kPayloadOffset, 4);
}

uint32_t CQrelFWAddressIPv4::getType() const {
  return FW_OBJ_ADDRESS_IPV4;
}

std::string CQrelFWAddressIPv4::toString() const {
  return notPrefix() + "ip " + AddressText::ipv4(m_address);
}

bool CQrelFWAddressIPv4::getAddress(in_addr* address) const {
  *address = m_address;
  return isNegated();
}

void CQrelFWAddressIPv4::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, &m_address, 4);
}

bool CQrelFWAddressIPv4::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv4*>(other);
  return ntohl(m_address.s_addr) < ntohl(o->m_address.s_addr);
}

}  // namespace QrelFirewall
