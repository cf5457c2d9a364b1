// Rule and address records as rule-language text.  The buffer grows until
// the text fits, so no rule or address is lost to a fixed size.
#pragma once

#include <string>

#include "qrelfw/FWRecords.h"
#include "qrelfw/FWStatus.h"

namespace Qrelioctl {

// 0 with the text, or the renderer's status.
FWStatus_t RuleText(const FWRule_t& rule, std::string* text);
FWStatus_t AddressText(const FWAddress_t& address, std::string* text);

}  // namespace Qrelioctl
