// Numbers, ports, prefix lengths and masks as text.
//
// Parsers are named string2<thing>: they return true when the whole text
// parsed and write their results through pointers (partial results may be
// left on failure).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qrelfw/FWFlowExclusionText.h"

namespace QrelFirewall {

// The parsers behind the public string2int and string2netportrange.
bool ParseInt(const char* text, int base, int* out);
bool ParseNetPortRange(const char* text, uint16_t* low, uint16_t* high);
bool string2port(const char* text, int* port);
// "low-high" or "low:high" with low <= high.
bool string2portrange(const char* text, int* low, int* high);
// As string2portrange, with low < high.
bool string2strictportrange(const char* text, int* low, int* high);
bool string2ipv4prefix(const char* text, int* prefix);
bool string2ipv6prefix(const char* text, int* prefix);
bool ipv4prefix2mask(uint32_t prefix, in_addr* mask);
bool ipv6prefix2mask(uint32_t prefix, in6_addr* mask);
// False for a non-contiguous mask.
bool ipv4mask2prefix(in_addr mask, uint32_t* prefix);
bool ipv6mask2prefix(const in6_addr* mask, uint32_t* prefix);
uint64_t ntoh64(uint64_t value);
uint64_t hton64(uint64_t value);

}  // namespace QrelFirewall
