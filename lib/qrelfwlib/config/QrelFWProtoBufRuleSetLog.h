// Debug trace and refusals of the ruleset configuration.
#pragma once

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// A "protobuf" component debug line, formatted only when the component's
// level is above `above`.
void RuleSetTrace(int above, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Throws CUnsupportedException(status, formatted text).
[[noreturn]] void RuleSetRefuse(FWStatus_t status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace QrelFirewall
