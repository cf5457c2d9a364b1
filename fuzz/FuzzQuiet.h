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

// A printing hook that formats what the library prints and drops it.
inline int dropPrinting(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[256];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return n;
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
