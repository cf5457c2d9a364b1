#include "config/QrelFWProtoBufRuleSetLog.h"

#include <cstdarg>
#include <cstdio>

#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

void RuleSetTrace(int above, const char* format, ...) {
  if (LogLevel(FW_LOG_PROTOBUF) <= above) return;
  va_list args;
  va_start(args, format);
  LogV(LOG_DEBUG, format, args);
  va_end(args);
}

void RuleSetRefuse(FWStatus_t status, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  throw CUnsupportedException(status, text);
}

}  // namespace QrelFirewall
