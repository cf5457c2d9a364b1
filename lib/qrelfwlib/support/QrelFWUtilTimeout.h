// The kernel's named timeouts and their values as text.
#pragma once

#include <cstdint>

#include "qrelfw/FWTextUtil.h"

namespace QrelFirewall {

// The lookup behind the public timeoutname2index.
int TimeoutIndexOfName(const char* name);
inline constexpr int kFWTimeoutCount = 20;
extern const char* const g_qrelfw_timeout_name[kFWTimeoutCount];
// Exactly count non-negative decimal values separated by blanks, ',' or ':'.
bool string2timeouts(const char* text, uint32_t* values, uint32_t count);

}  // namespace QrelFirewall
