// The shape of the flow-record entry points: the entry line only (never the
// leaving line), the library's exceptions as their code, anything else as 5
// without a line.
#pragma once

#include "support/QrelFWEntryPoint.h"

namespace QrelFirewall {

template <typename Work>
FWStatus_t RunFlowEntryPoint(const char* name, Work&& work, int entryLevel = 0) {
  if (LogLevel(FW_LOG_API) > entryLevel)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s.\n", LogName(FW_LOG_API), name);
  return GuardEntryPoint(name, work, false);
}

}  // namespace QrelFirewall
