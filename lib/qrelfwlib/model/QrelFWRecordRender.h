// Kernel rule and address records as rule text, several records one after
// the other into one buffer.  3 for a null or empty argument; 9 when a rule
// text does not fit, 8 when an address text does not.
#pragma once

#include <cstdint>

#include "qrelfw/FWRecords.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

FWStatus_t RenderRules(const FWRule_t* rules, uint32_t count, char* buf, uint32_t size);
FWStatus_t RenderAddresses(const FWAddress_t* addrs, uint32_t count, char* buf, uint32_t size);

}  // namespace QrelFirewall
