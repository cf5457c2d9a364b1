/*
 * Converts an IPv6 network match between text, raw values and records. Text is split at '/', and
 * its right side may be a number or a written-out mask. The address keeps its host bits in memory
 * and in text, and writePayload clears them in the record alone.
 */
#include "model/QrelFWAddressIPv6CIDR.h"

#include <arpa/inet.h>

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/AddressText.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

// Measured from the record start: sixteen address bytes at 4 reach up to 20.
constexpr uint32_t kPrefixOffset = 20;

bool parsePrefix(const std::string& text, uint8_t* prefix) {
  // A colon can occur only in a written-out mask, so "ffff:ffff::" takes this branch and gives 32,
  // while "64" is read as a number below.
  if (text.find(':') != std::string::npos) {
    in6_addr mask;
    uint32_t bits = 0;
    if (string2inetaddr(AF_INET6, text.c_str(), &mask) != 1 || !ipv6mask2prefix(&mask, &bits)) {
      return false;
    }
    *prefix = static_cast<uint8_t>(bits);
    return true;
  }
  int bits = 0;
  if (!string2ipv6prefix(text.c_str(), &bits)) return false;
  *prefix = static_cast<uint8_t>(bits);
  return true;
}

}  // namespace

CQrelFWAddressIPv6CIDR::CQrelFWAddressIPv6CIDR(const char* text, bool negate)
    : CQrelFWAddress(negate), m_prefix(0) {
  std::string head, tail;
  if (!AddressText::split(text, '/', &head, &tail) ||
      string2inetaddr(AF_INET6, head.c_str(), &m_address) != 1 || !parsePrefix(tail, &m_prefix)) {
    throw CInvalidAddressException(text);
  }
}

CQrelFWAddressIPv6CIDR::CQrelFWAddressIPv6CIDR(in6_addr address, uint8_t prefix, bool negate)
    : CQrelFWAddress(negate), m_address(address), m_prefix(prefix) {
  check();
}

CQrelFWAddressIPv6CIDR::CQrelFWAddressIPv6CIDR(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_address, record->raw + kPayloadOffset, 16);
  m_prefix = ByteOrder::LE::get8(record->raw, kPrefixOffset);
  check();
}

void CQrelFWAddressIPv6CIDR::check() const {
  // Needed for raw values and records, where the prefix byte could hold up to 255.
  if (m_prefix > 128) throw CInvalidAddressException("invalid ipv6 cidr", m_prefix);
}

uint32_t CQrelFWAddressIPv6CIDR::getType() const {
  return FW_OBJ_ADDRESS_IPV6_CIDR;
}

std::string CQrelFWAddressIPv6CIDR::toString() const {
  return notPrefix() + "ip " + AddressText::ipv6(m_address) + "/" + std::to_string(m_prefix);
}

bool CQrelFWAddressIPv6CIDR::getNetwork(in6_addr* address, uint8_t* prefix) const {
  *address = m_address;
  *prefix = m_prefix;
  return isNegated();
}

void CQrelFWAddressIPv6CIDR::writePayload(uint8_t* record) const {
  uint8_t* network = record + kPayloadOffset;
  for (int i = 0; i < 16; ++i) {
    // bits is how much of the prefix is left at byte i. With prefix 20, bytes 0 and 1 have at
    // least 8 left and are kept whole, byte 2 has 4 and gets mask 0xf0, and byte 3 has -4 and
    // becomes 0. Handling both ends separately keeps the shift between 1 and 7, and the cast drops
    // the bits pushed above the byte.
    int bits = m_prefix - 8 * i;
    uint8_t mask = bits >= 8 ? 0xff : bits <= 0 ? 0 : static_cast<uint8_t>(0xff << (8 - bits));
    network[i] = m_address.s6_addr[i] & mask;
  }
  ByteOrder::LE::put8(record, kPrefixOffset, m_prefix);
}

bool CQrelFWAddressIPv6CIDR::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv6CIDR*>(other);
  // The prefix length is the first key; addresses are compared, host bits included, only when the
  // lengths match.
  if (m_prefix != o->m_prefix) return m_prefix < o->m_prefix;
  for (int i = 0; i < 4; ++i) {
    uint32_t a = AddressText::ipv6Word(m_address, i), b = AddressText::ipv6Word(o->m_address, i);
    if (a != b) return a < b;
  }
  return false;
}

}  // namespace QrelFirewall
