// The kernel's named timeouts and their values as text.
#pragma once

#include <cstdint>

namespace QrelFirewall {

inline constexpr int kFWTimeoutCount = 20;
extern const char* const g_qrelfw_timeout_name[kFWTimeoutCount];
// 0 to 19, or 21 for an unknown name.
int timeoutname2index(const char* name);
// Exactly count non-negative decimal values separated by blanks, ',' or ':'.
bool string2timeouts(const char* text, uint32_t* values, uint32_t count);

}  // namespace QrelFirewall
