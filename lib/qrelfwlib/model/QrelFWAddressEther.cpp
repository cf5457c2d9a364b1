/*
 * Holds one MAC address taken from text, a raw value or a binary record, and copies its six octets
 * in stored order with no byte swapping, so the payload survives a round trip unchanged.
 */
#include "model/QrelFWAddressEther.h"

#include <netinet/ether.h>

#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWAddressEther::CQrelFWAddressEther(const char* text, bool negate) : CQrelFWAddress(negate) {
  ether_addr parsed;
  // ether_aton_r returns null for text it cannot parse; throwing here keeps the unset parsed from
  // being copied.
  if (!ether_aton_r(text, &parsed)) throw CInvalidAddressException(text);
  std::memcpy(m_mac.octet, parsed.ether_addr_octet, 6);
}

CQrelFWAddressEther::CQrelFWAddressEther(fw_ether_t mac, bool negate)
    : CQrelFWAddress(negate), m_mac(mac) {}

CQrelFWAddressEther::CQrelFWAddressEther(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(m_mac.octet, record->raw + kPayloadOffset, 6);
}

uint32_t CQrelFWAddressEther::getType() const {
  return FW_OBJ_ADDRESS_ETHER;
}

std::string CQrelFWAddressEther::toString() const {
  return notPrefix() + "mac " + AddressText::mac(m_mac.octet);
}

bool CQrelFWAddressEther::getMacAddress(fw_ether_t* mac) const {
  *mac = m_mac;
  return isNegated();
}

void CQrelFWAddressEther::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, m_mac.octet, 6);
}

bool CQrelFWAddressEther::comparePayload(const CQrelFWAddress* other) const {
  // The cast is unchecked, so other must already be a CQrelFWAddressEther.
  auto* o = static_cast<const CQrelFWAddressEther*>(other);
  return std::memcmp(m_mac.octet, o->m_mac.octet, 6) < 0;
}

}  // namespace QrelFirewall
