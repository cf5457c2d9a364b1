/*
 * Hands a formatted debug line to the log sink, or returns early when the component's level is 0
 * or below.
 */
#include "kernel/QrelFWCmdReplyPrinter.h"

#include <cstdarg>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

void CQrelFWCmdReplyPrinter::debug(const char* format, ...) {
  if (LogLevel(FW_LOG_CMD) <= 0) return;
  va_list args;
  va_start(args, format);
  LogV(LOG_DEBUG, format, args);
  va_end(args);
}

}  // namespace QrelFirewall
