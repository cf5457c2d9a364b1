/*
 * Formats a refusal's text into a 256-byte buffer, cutting it at 255 characters, and throws it
 * with the caller's status.
 */
#include "config/QrelFWProtoBufRuleSetLog.h"

#include <cstdarg>
#include <cstdio>

#include "config/PBLog.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

void RuleSetRefuse(FWStatus_t status, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  throw CUnsupportedException(status, text);
}

}  // namespace QrelFirewall
