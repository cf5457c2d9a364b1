// IP address texts of rule sides and containers into address records: what
// string2ip does, with a short way for the plain IPv4 host and block texts
// that make up nearly all of a large ruleset.
#pragma once

#include "qrelfw/FWAddress.h"

namespace QrelFirewall {

// As string2ip: the record (zeroed first) of an IP text, or false and a
// warning for a text that does not parse.
bool PBIPTextRecord(const char* text, FWAddress_t* out);

}  // namespace QrelFirewall
