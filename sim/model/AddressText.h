// Addresses of the host file in the rule language's words ("ip 10.0.0.1",
// "ip 10.0.0.0/24", "ip 2001:db8::1-2001:db8::ff", "mac 00:50:56:00:00:01",
// "addrset web", "any", each optionally after "not "), turned into the
// module's 40-byte records and back for `show`.
#pragma once

#include <string>

#include "FirewallState.h"

namespace Sim {

// Throws std::runtime_error naming `where` for a text it cannot read.
AddressRecord addressFromText(const std::string& text, const std::string& where);
std::string addressToText(const AddressRecord& record);

// A plain IPv4 or IPv6 address into 16 bytes; the family (1 or 2), or 0.
int ipFromText(const std::string& text, uint8_t (&out)[16]);
// A MAC address "00:50:56:00:00:01" into 6 bytes, and back.
bool macFromText(const std::string& text, uint8_t* out);
std::string macToText(const uint8_t* mac);

}  // namespace Sim
