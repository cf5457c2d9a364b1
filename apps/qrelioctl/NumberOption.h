// Numeric option values: a value is taken only when the whole text converts
// and lies in the given range, never as whatever prefix happened to parse.
#pragma once

namespace Qrelioctl {

// `base` as for strtoll (10 for decimal, 0 for any of 0x.., 0.., decimal).
bool ParseInteger(const char* text, int base, long long min, long long max, long long* value);

// A verbose option: a bare flag (null text) adds 1, a number adds itself when
// it is not negative (0 otherwise).  False when the text is not a number.
bool AddVerboseLevel(const char* text, int* level);

}  // namespace Qrelioctl
