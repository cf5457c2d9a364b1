// Flow-exclusion records as text: the parsers of the items a record holds
// and its two printers.  Parsers return true when the text parsed and write
// through pointers (partial results may be left on failure; a null text is
// false); addresses and ports come out in network order.  string2int,
// string2netportrange and the *whole parsers read the whole text, blanks
// around a MAC or an id aside; the address parsers read one word.
// string2macmask and string2vnicorvm read the value the text starts with
// and look no further, as the daemon's files were always read.  Any thread
// may call them.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>

#include "qrelfw/FWFlowExclusion.h"

namespace QrelFirewall {

bool string2int(const char* text, int base, int* out);
// One port (high stays 0) or a strict range; both stored in network order.
bool string2netportrange(const char* text, uint16_t* low, uint16_t* high);
// "addr", "addr/prefix", "addr/mask" or "start-end" (isRange = 1).
bool string2ipv4net(const char* text, in_addr* address, in_addr* maskOrEnd, int* isRange);
bool string2ipv6net(const char* text, in6_addr* address, in6_addr* maskOrEnd, int* isRange);
// "xx:xx:xx:xx:xx:xx[/mask]" or with '-'; the address is ANDed with the mask.
bool string2macmask(const char* text, uint8_t mac[6], uint8_t mask[6]);
// The same, true only for the whole text: each group hex digits only (no
// sign, "0x" or blank) with a value that fits a byte.  string2macwhole
// takes no mask.
bool string2macmaskwhole(const char* text, uint8_t mac[6], uint8_t mask[6]);
bool string2macwhole(const char* text, uint8_t mac[6]);
// A vNIC id (hasIndex = 1) or a bare uuid naming a VM (hasIndex = 0).
bool string2vnicorvm(const char* text, uint8_t uuid[16], int* index, int* hasIndex);
// The same, true only for the whole text written as the form it takes: a
// canonical uuid of exactly 8-4-4-4-12 hex digits, a spaced one of sixteen
// groups of one or two, an index of one to three decimal digits; no group
// or index with a sign, a "0x" or a blank inside (the plain parser's number
// readers take them, and read "-1" as ff and "0x" as 00).  Blanks may stand
// where the plain parser skips them: between spaced groups, after the
// spaced form's '-' and before an index.
bool string2vnicorvmwhole(const char* text, uint8_t uuid[16], int* index, int* hasIndex);

// Items separated by ',', blanks or tabs.  The first max are stored; items
// after them are not read, and the call is true all the same.
bool string2ethertypes(const char* text, uint16_t* out, int max, int* count);
bool string2protocols(const char* text, uint8_t* out, int max, int* count);
typedef int (*fw_context_printf_t)(void* context, const char* format, ...);
typedef int (*fw_file_printf_t)(FILE* stream, const char* format, ...);
// A null function or record prints nothing.
void PrintFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record);
void PrintFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record);

}  // namespace QrelFirewall
