// The text of every status code, for log lines and for FW_GetErrorString.
#pragma once

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// An unknown code's text lives in one buffer that the next unknown code
// overwrites.
const char* StatusText(FWStatus_t status);

}  // namespace QrelFirewall
