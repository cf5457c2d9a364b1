// Text conversions of the library's utilities that its callers use too:
// the -m log component argument, a flow's TLS attribute text and the names
// of the kernel's timeouts.
#pragma once

#include <cstdint>

namespace QrelFirewall {

// A number (0..63 or 255, decimal, hexadecimal or octal), "all" (255) or one
// of the preset component names, any case.  False otherwise.
bool string2logcomponent(const char* text, uint32_t* id);

// A flow's TLS attribute text (its `length` bytes, 24 in a flow record, or
// fewer up to a NUL) as readable version and cipher-suite names in `out`:
// items of an unknown key add nothing, a value that is no number is shown as
// it is.  False for a null argument, or when the text and its NUL do not fit
// in outSize (out is then empty).  The names are those FW_Initialize loads.
bool sslinfo2string(const char* data, uint32_t length, char* out, uint32_t outSize);

// The index 0 to 19 of a timeout name (any case), or 21 for an unknown name
// or null.
int timeoutname2index(const char* name);

}  // namespace QrelFirewall
