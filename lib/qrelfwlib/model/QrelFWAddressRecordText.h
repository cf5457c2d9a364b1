// Plain address text to a 40-byte address record, through the address
// objects so that the text rules are the same as everywhere else.  Failures
// are logged and answered false.
#pragma once

#include "qrelfw/FWAddress.h"

namespace QrelFirewall {

bool string2ip(const char* text, FWAddress_t* out);
bool string2mac(const char* text, FWAddress_t* out);

}  // namespace QrelFirewall
