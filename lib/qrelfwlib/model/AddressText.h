// Shared text and ordering helpers of the address classes.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace QrelFirewall::AddressText {

// inet_ntop forms; a failure throws CInvalidAddressException
// ("invalid ip address" / "invalid ip6 address").
std::string ipv4(const in_addr& address);
std::string ipv6(const in6_addr& address);

// "%02x:%02x:%02x:%02x:%02x:%02x"
std::string mac(const uint8_t* mac);

// Word i (0 = first) of an IPv6 address, in host order.
uint32_t ipv6Word(const in6_addr& address, int i);

// IPv6 as one 128-bit number, most significant byte first (the wire order).
bool ipv6NotAbove(const in6_addr& first, const in6_addr& last);
// MACs as 48-bit numbers whose first byte is the least significant: the order
// the kernel matches MAC ranges in, the same for text, binary and records.
bool macBelow(const uint8_t* first, const uint8_t* last);

// Splits `text` at the first `separator`; false when there is none.
bool split(const char* text, char separator, std::string* head, std::string* tail);

}  // namespace QrelFirewall::AddressText
