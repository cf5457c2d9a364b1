// Keeps a fuzz run's output to the fuzzer's own lines: the library's log
// lines are still formatted (a bad format or argument shows) but go nowhere,
// and what the front end prints goes to /dev/null.  The sanitizers and the
// fuzzer write to descriptor 2 themselves, so their reports still show.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "support/QrelFWLog.h"

namespace FuzzQuiet {

inline void formatAndDrop(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
}

inline bool silence() {
  QrelFirewall::SetLogHooks(formatAndDrop, formatAndDrop);
  std::FILE* null = std::fopen("/dev/null", "w");
  if (null != nullptr) {
    std::fflush(stdout);
    stdout = null;
    stderr = null;
  }
  return true;
}

}  // namespace FuzzQuiet
