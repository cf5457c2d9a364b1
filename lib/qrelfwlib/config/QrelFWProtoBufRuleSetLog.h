// Refusals of the ruleset configuration, with their formatted texts.
#pragma once

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// Throws CUnsupportedException(status, formatted text).
[[noreturn]] void RuleSetRefuse(FWStatus_t status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace QrelFirewall
