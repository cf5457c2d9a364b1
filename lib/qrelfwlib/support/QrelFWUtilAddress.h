// Address texts: single addresses, networks and ranges, address:port, MACs
// with masks, and address records rendered as text.
//
// Parsers (string2<thing>) return true when the value the text starts with
// parsed; what follows is not read, as for the public string2ipv4net,
// string2ipv6net and string2macmask.  The MAC's *Whole parsers take only a
// text that is the MAC, blanks around it aside, each group in hex digits.
// Printers (<thing>2string) write into a caller's buffer of a given size,
// never past it, always terminate it, and return whether the whole text fit.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qrelfw/FWAddress.h"
#include "qrelfw/FWFlowExclusionText.h"

namespace QrelFirewall {

// The parsers behind the public string2ipv4net, string2ipv6net,
// string2macmask, string2macmaskwhole and string2macwhole.
bool ParseIPv4Net(const char* text, in_addr* address, in_addr* maskOrEnd, int* isRange);
bool ParseIPv6Net(const char* text, in6_addr* address, in6_addr* maskOrEnd, int* isRange);
bool ParseMacMask(const char* text, uint8_t mac[6], uint8_t mask[6]);
bool ParseMacMaskWhole(const char* text, uint8_t mac[6], uint8_t mask[6]);
bool ParseMacWhole(const char* text, uint8_t mac[6]);
// inet_pton of the first blank-delimited token (at most 45 characters); 1 when
// it parsed.  Text after the token is ignored.
int string2inetaddr(int family, const char* text, void* out);
// Four dotted decimal octets, each 0-255 without a leading zero, as inet_pton
// reads IPv4; text is left after the last digit read.  What may follow is
// the caller's to check.
bool ReadIPv4Octets(const char*& text, uint8_t octets[4]);
// "a.b.c.d:port"; the port in host order.
bool string2ipv4port(const char* text, in_addr* address, uint16_t* port);
// Types 1, 2, 5 and 6; any other type throws CUnsupportedException.
bool ip2string(const FWAddress_t* address, char* buffer, uint32_t size);

}  // namespace QrelFirewall
