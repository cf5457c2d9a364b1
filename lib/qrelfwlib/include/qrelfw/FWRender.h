// Rendering of kernel rule and address records as rule-language text.
//
// Both need no library handle, keep no state (any thread may call them) and
// never reach the kernel.  The texts of the records are concatenated into the
// caller's buffer and terminated; the result is 0 or the status of the first
// failure (3 bad arguments, 9 rule text does not fit, 8 address text does not
// fit, or the status of a malformed record).
#pragma once

#include <cstdint>

#include "qrelfw/FWRecords.h"
#include "qrelfw/FWStatus.h"

FWStatus_t FW_GetRuleString(const FWRule_t* rules, uint32_t count, char* buf, uint32_t size);
FWStatus_t FW_GetAddressString(const FWAddress_t* addrs, uint32_t count, char* buf, uint32_t size);
