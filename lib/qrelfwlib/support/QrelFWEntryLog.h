// The entry and leaving lines of an entry point (component api, level 1 and
// up).  Internal functions that lower layers call in place of an entry point
// keep the entry point's lines, so a debug log reads the same either way.
#pragma once

#include "qrelfw/FWStatus.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWStatusText.h"

namespace QrelFirewall {

inline void LogEntryPoint(const char* name) {
  if (LogLevel(FW_LOG_API) > 0) Log(LOG_DEBUG, "[DEBUG(%s)] %s.\n", LogName(FW_LOG_API), name);
}

inline FWStatus_t LogEntryPointResult(const char* name, FWStatus_t status) {
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s: %s\n", LogName(FW_LOG_API), name, StatusText(status));
  return status;
}

}  // namespace QrelFirewall
