/*
 * Turns binary IPv4, IPv6 and MAC addresses into text, orders them as numbers and cuts text in two
 * at a separator, with no state shared between the functions.
 */
#include "model/AddressText.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

namespace QrelFirewall::AddressText {

std::string ipv4(const in_addr& address) {
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &address, text, sizeof text)) {
    throw CInvalidAddressException("invalid ip address");
  }
  return text;
}

std::string ipv6(const in6_addr& address) {
  char text[INET6_ADDRSTRLEN];
  if (!inet_ntop(AF_INET6, &address, text, sizeof text)) {
    throw CInvalidAddressException("invalid ip6 address");
  }
  return text;
}

std::string mac(const uint8_t* m) {
  // Six two-digit bytes, five colons and the NUL fill the 18 bytes exactly.
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4],
                m[5]);
  return text;
}

uint32_t ipv6Word(const in6_addr& address, int i) {
  return ByteOrder::BE::get32(address.s6_addr, 4 * static_cast<size_t>(i));
}

bool ipv6NotAbove(const in6_addr& first, const in6_addr& last) {
  return std::memcmp(first.s6_addr, last.s6_addr, 16) <= 0;
}

bool macBelow(const uint8_t* first, const uint8_t* last) {
  // Byte 5 weighs most, so 01:00:00:00:00:00 is below 00:00:00:00:00:01. Equal addresses leave the
  // loop and give false.
  for (int i = 5; i >= 0; --i) {
    if (first[i] != last[i]) return first[i] < last[i];
  }
  return false;
}

bool split(const char* text, char separator, std::string* head, std::string* tail) {
  const char* at = std::strchr(text, separator);
  // Without a separator both outputs keep what they held.
  if (!at) return false;
  head->assign(text, at);
  tail->assign(at + 1);
  return true;
}

}  // namespace QrelFirewall::AddressText
