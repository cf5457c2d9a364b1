/*
 * Parses, stores and writes a MAC with its mask. The text constructor relies on scanMacPair, which
 * the ethernet range class also uses with a different separator. Neither value is masked or
 * normalised on the way through, so text and record show what was given.
 */
#include "model/QrelFWAddressEtherMask.h"

#include <cstdio>
#include <cstring>

#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

// On false both outputs are left untouched, since they are filled after the count and range tests
// have passed.
bool scanMacPair(const char* text, char separator, fw_ether_t* first, fw_ether_t* second) {
  char format[64];
  // The doubled percent signs come out single and %c becomes the separator, so '/' gives "%x/%x"
  // in the middle of the scan format.
  std::snprintf(format, sizeof format, "%%x:%%x:%%x:%%x:%%x:%%x%c%%x:%%x:%%x:%%x:%%x:%%x",
                separator);
  unsigned v[12];
  if (std::sscanf(text, format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                  &v[9], &v[10], &v[11]) != 12) {
    return false;
  }
  for (unsigned n : v) {
    // %x has no width limit here: "1ff" scans as 511, which the cast below would silently cut to
    // ff.
    if (n > 255) return false;
  }
  for (int i = 0; i < 6; ++i) {
    first->octet[i] = static_cast<uint8_t>(v[i]);
    second->octet[i] = static_cast<uint8_t>(v[6 + i]);
  }
  return true;
}

CQrelFWAddressEtherMask::CQrelFWAddressEtherMask(const char* text) : CQrelFWAddress(false) {
  if (!scanMacPair(text, '/', &m_mac, &m_mask)) throw CInvalidAddressException(text);
}

CQrelFWAddressEtherMask::CQrelFWAddressEtherMask(fw_ether_t mac, fw_ether_t mask, bool negate)
    : CQrelFWAddress(negate), m_mac(mac), m_mask(mask) {}

CQrelFWAddressEtherMask::CQrelFWAddressEtherMask(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(m_mac.octet, record->raw + kPayloadOffset, 6);
  std::memcpy(m_mask.octet, record->raw + kPayloadOffset + 6, 6);
}

uint32_t CQrelFWAddressEtherMask::getType() const {
  return FW_OBJ_ADDRESS_ETHER_MASK;
}

std::string CQrelFWAddressEtherMask::toString() const {
  return notPrefix() + "mac " + AddressText::mac(m_mac.octet) + "/" +
         AddressText::mac(m_mask.octet);
}

bool CQrelFWAddressEtherMask::getMacMask(fw_ether_t* mac, fw_ether_t* mask) const {
  *mac = m_mac;
  *mask = m_mask;
  return isNegated();
}

void CQrelFWAddressEtherMask::writePayload(uint8_t* record) const {
  std::memcpy(record + kPayloadOffset, m_mac.octet, 6);
  std::memcpy(record + kPayloadOffset + 6, m_mask.octet, 6);
}

bool CQrelFWAddressEtherMask::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressEtherMask*>(other);
  int c = std::memcmp(m_mac.octet, o->m_mac.octet, 6);
  // The mask decides only between equal MACs.
  return c != 0 ? c < 0 : std::memcmp(m_mask.octet, o->m_mask.octet, 6) < 0;
}

}  // namespace QrelFirewall
