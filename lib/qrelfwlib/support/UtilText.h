// Small helpers of the utility sources; not part of the library's interface.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

namespace QrelFirewall::detail {

// snprintf into a caller's buffer: never past size, always terminated (when
// size > 0), true only when the whole text and its NUL fit.
__attribute__((format(printf, 3, 4))) inline bool printInto(char* buffer, uint32_t size,
                                                            const char* format, ...) {
  if (buffer == nullptr || size == 0) return false;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n >= 0 && static_cast<uint32_t>(n) < size;
}

// A parser's working copy of its text; false when memory ran out, which the
// parsers report as a failed parse rather than an exception.
inline bool copyText(const char* text, std::string& copy) {
  try {
    copy.assign(text);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace QrelFirewall::detail
