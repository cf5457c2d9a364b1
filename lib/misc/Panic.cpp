/*
 * Ends the process with a formatted message on standard error, and copies memory by 32-bit words
 * where alignment and length allow it.
 */
#include "misc/Panic.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void Panic(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fflush(stderr);
  std::abort();
}

void* CopyWords(void* dst, const void* src, size_t n) {
  auto d = reinterpret_cast<uintptr_t>(dst);
  auto s = reinterpret_cast<uintptr_t>(src);
  // Eight bytes between aligned addresses take two word stores; six bytes go to memcpy.
  if (d % 4 == 0 && s % 4 == 0 && n % 4 == 0) {
    auto* dw = static_cast<uint32_t*>(dst);
    const auto* sw = static_cast<const uint32_t*>(src);
    for (size_t i = 0; i < n / 4; ++i) dw[i] = sw[i];
  } else if (n > 0) {
    std::memcpy(dst, src, n);
  }
  return dst;
}

void FailureHook() {}
