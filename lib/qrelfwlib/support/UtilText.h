// Small helpers of the utility sources; not part of the library's interface.
#pragma once

#include <cctype>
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

// The text after the blanks `text` starts with.
inline const char* skipBlanks(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

// Where a run of `least` to `most` digits (hex or decimal) that starts at
// `text` ends; null when the run is shorter or longer.  Digits only: a sign,
// a "0x" or a blank ends the run.
inline const char* digitRun(const char* text, int least, int most, bool hex) {
  auto digit = [hex](char c) {
    const auto u = static_cast<unsigned char>(c);
    return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
  };
  int n = 0;
  while (n <= most && digit(text[n])) ++n;
  return n >= least && n <= most ? text + n : nullptr;
}

}  // namespace QrelFirewall::detail
