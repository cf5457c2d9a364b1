/*
 * Turns "address/prefix" text, raw values or a record into an IPv4 network match and back. Text
 * first goes through a quick single pass for the common spelling; whatever that rejects is read
 * again by the general path, which alone decides to throw. The address is kept with its host bits,
 * and these are cleared only while the record payload is being written.
 */
#include "model/QrelFWAddressIPv4CIDR.h"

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

// Counted from the start of the record, not of the payload: the four address bytes at 4 end just
// before it.
constexpr uint32_t kPrefixOffset = 8;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One or two digits, as nearly every prefix is written: read directly.
bool isShortPrefix(const char* digits, size_t length) {
  // The zero test must come first, or digits[length - 1] would read before the text. With at most
  // two characters, checking the first and the last checks them all.
  return length != 0 && length <= 2 && isDigit(digits[0]) && isDigit(digits[length - 1]);
}

// A short prefix's value; false above 32.
bool readShortPrefix(const char* digits, size_t length, uint8_t* prefix) {
  // "7" gives 7 and "24" gives 2 * 10 + 4 = 24.
  const unsigned bits = length == 1 ? static_cast<unsigned>(digits[0] - '0')
                                    : static_cast<unsigned>(digits[0] - '0') * 10 +
                                          static_cast<unsigned>(digits[1] - '0');
  if (bits > 32) return false;
  *prefix = static_cast<uint8_t>(bits);
  return true;
}

// The rule text's form, "a.b.c.d/nn", in one pass without copies; false
// sends any other text to the general reading.
bool readPlainCidr(const char* text, in_addr* address, uint8_t* prefix) {
  uint8_t octets[4];
  const char* p = text;
  if (!ReadIPv4Octets(p, octets) || *p != '/') return false;
  const size_t length = std::strlen(++p);
  if (!isShortPrefix(p, length) || !readShortPrefix(p, length, prefix)) return false;
  // The octets are in written order, which is network order for in_addr. Both outputs are set only
  // when the whole text is accepted, so a false result leaves nothing half-filled.
  std::memcpy(address, octets, sizeof octets);
  return true;
}

bool parsePrefix(const std::string& text, uint8_t* prefix) {
  // A short number is final here: "33" fails at once and is not tried as a mask or by
  // string2ipv4prefix.
  if (isShortPrefix(text.data(), text.size()))
    return readShortPrefix(text.data(), text.size(), prefix);
  if (text.find('.') != std::string::npos) {
    in_addr mask;
    uint32_t bits = 0;
    if (string2inetaddr(AF_INET, text.c_str(), &mask) != 1 || !ipv4mask2prefix(mask, &bits)) {
      return false;
    }
    *prefix = static_cast<uint8_t>(bits);
    return true;
  }
  int bits = 0;
  if (!string2ipv4prefix(text.c_str(), &bits)) return false;
  *prefix = static_cast<uint8_t>(bits);
  return true;
}

}  // namespace

CQrelFWAddressIPv4CIDR::CQrelFWAddressIPv4CIDR(const char* text, bool negate)
    : CQrelFWAddress(negate), m_prefix(0) {
  if (readPlainCidr(text, &m_address, &m_prefix)) return;
  std::string head, tail;
  if (!AddressText::split(text, '/', &head, &tail) ||
      string2inetaddr(AF_INET, head.c_str(), &m_address) != 1 || !parsePrefix(tail, &m_prefix)) {
    throw CInvalidAddressException(text);
  }
}

CQrelFWAddressIPv4CIDR::CQrelFWAddressIPv4CIDR(in_addr address, uint8_t prefix, bool negate)
    : CQrelFWAddress(negate), m_address(address), m_prefix(prefix) {
  check();
}

CQrelFWAddressIPv4CIDR::CQrelFWAddressIPv4CIDR(const FWAddress_t* record)
    : CQrelFWAddress(recordNegated(record)) {
  std::memcpy(&m_address, record->raw + kPayloadOffset, 4);
  m_prefix = ByteOrder::LE::get8(record->raw, kPrefixOffset);
  check();
}

void CQrelFWAddressIPv4CIDR::check() const {
  // writePayload shifts by 32 - m_prefix, which would be negative for a larger prefix.
  if (m_prefix > 32) throw CInvalidAddressException("invalid ipv4 cidr", m_prefix);
}

uint32_t CQrelFWAddressIPv4CIDR::getType() const {
  return FW_OBJ_ADDRESS_IPV4_CIDR;
}

std::string CQrelFWAddressIPv4CIDR::toString() const {
  return notPrefix() + "ip " + AddressText::ipv4(m_address) + "/" + std::to_string(m_prefix);
}

bool CQrelFWAddressIPv4CIDR::getNetwork(in_addr* address, uint8_t* prefix) const {
  *address = m_address;
  *prefix = m_prefix;
  return isNegated();
}

void CQrelFWAddressIPv4CIDR::writePayload(uint8_t* record) const {
  uint32_t mask = m_prefix == 0 ? 0 : ~0u << (32 - m_prefix);
  in_addr network;
  network.s_addr = htonl(ntohl(m_address.s_addr) & mask);
  std::memcpy(record + kPayloadOffset, &network, 4);
  ByteOrder::LE::put8(record, kPrefixOffset, m_prefix);
}

bool CQrelFWAddressIPv4CIDR::comparePayload(const CQrelFWAddress* other) const {
  auto* o = static_cast<const CQrelFWAddressIPv4CIDR*>(other);
  if (m_prefix != o->m_prefix) return m_prefix < o->m_prefix;
  return ntohl(m_address.s_addr) < ntohl(o->m_address.s_addr);
}

}  // namespace QrelFirewall
