// Debug traces of the grammar: one line per reduction naming the production,
// and the two notes of the command list.
#pragma once

#include "support/QrelFWLog.h"

namespace QrelFirewall {

inline void LangTrace(const char* production) {
  if (LogLevel(FW_LOG_PARSER) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)]     %s\n", LogName(FW_LOG_PARSER), production);
}

inline void LangNote(const char* note) {
  if (LogLevel(FW_LOG_PARSER) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s\n\n", LogName(FW_LOG_PARSER), note);
}

}  // namespace QrelFirewall
