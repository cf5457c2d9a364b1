// One flow record as getflows prints it, on one line (but for a TCP or UDP
// flow of an unknown family, whose text breaks the line as it always has).
#pragma once

#include "qrelfw/FWFlowRecord.h"

namespace Qrelioctl {

// With times, the start and end in local time follow the counters.
void PrintFlowLine(const FWFlowRecord_t& record, bool withTimes);

}  // namespace Qrelioctl
