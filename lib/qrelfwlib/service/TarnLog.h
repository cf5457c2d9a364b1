// Log lines of the service-insertion code: the library's sink, with debug
// lines tagged by the "tarn" component and written only when its level is up.
#pragma once

#include "support/QrelFWLog.h"

namespace QrelTarn {

using QrelFirewall::Log;

inline bool TarnDebugOn() {
  return QrelFirewall::LogLevel(QrelFirewall::FW_LOG_TARN) > 0;
}

inline const char* TarnLogName() {
  return QrelFirewall::LogName(QrelFirewall::FW_LOG_TARN);
}

}  // namespace QrelTarn
