/*
 * Wraps the C allocators so that a request for a nonzero size either succeeds or ends in Panic. A
 * null result for size zero is passed through, since the C library may return null there without
 * having failed. The plain and located forms do the same work and differ only in the message. The
 * string forms return null for null text, and both bounded ones share one copy helper.
 */
#include "misc/SafeAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "misc/Panic.h"

namespace {

[[noreturn]] void allocFailed() {
  Panic("Unrecoverable memory allocation failure\n");
}

[[noreturn]] void allocFailedAt(int bugNumber, const char* file, int line) {
  // Panic does not return, so the second message is reached only for a bug number other than -1.
  if (bugNumber == -1) Panic("Unrecoverable memory allocation failure at %s:%d\n", file, line);
  Panic("Unrecoverable memory allocation failure at %s:%d.  Bug number: %d\n", file, line,
        bugNumber);
}

// Copy of at most n bytes up to the first NUL; null when it cannot be made.
char* strndupOrNull(const char* text, size_t n) {
  const void* nul = std::memchr(text, 0, n);
  // For "abcdef", n = 3 finds no NUL and gives len 3, while n = 10 finds it at index 6 and gives
  // len 6.
  size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
  // Here len + 1 would wrap to 0 and the copy would overrun a zero-size block.
  if (len == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  return copy;
}

}  // namespace

void* SafeMalloc(size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr && size > 0) allocFailed();
  return p;
}

void* SafeRealloc(void* ptr, size_t size) {
  void* p = std::realloc(ptr, size);
  if (p == nullptr && size > 0) allocFailed();
  return p;
}

void* SafeCalloc(size_t count, size_t size) {
  void* p = std::calloc(count, size);
  if (p == nullptr && count > 0 && size > 0) allocFailed();
  return p;
}

char* SafeStrdup(const char* text) {
  if (text == nullptr) return nullptr;
  char* p = strdup(text);
  // No size test is needed: even an empty string takes one byte, so null is a real failure.
  if (p == nullptr) allocFailed();
  return p;
}

char* SafeStrndup(const char* text, size_t n) {
  if (text == nullptr) return nullptr;
  char* p = strndupOrNull(text, n);
  if (p == nullptr) allocFailed();
  return p;
}

void* SafeMallocAt(size_t size, int bugNumber, const char* file, int line) {
  void* p = std::malloc(size);
  if (p == nullptr && size > 0) allocFailedAt(bugNumber, file, line);
  return p;
}

void* SafeReallocAt(void* ptr, size_t size, int bugNumber, const char* file, int line) {
  void* p = std::realloc(ptr, size);
  if (p == nullptr && size > 0) allocFailedAt(bugNumber, file, line);
  return p;
}

void* SafeCallocAt(size_t count, size_t size, int bugNumber, const char* file, int line) {
  void* p = std::calloc(count, size);
  if (p == nullptr && count > 0 && size > 0) allocFailedAt(bugNumber, file, line);
  return p;
}

char* SafeStrdupAt(const char* text, int bugNumber, const char* file, int line) {
  if (text == nullptr) return nullptr;
  char* p = strdup(text);
  if (p == nullptr) allocFailedAt(bugNumber, file, line);
  return p;
}

char* SafeStrndupAt(const char* text, size_t n, int bugNumber, const char* file, int line) {
  if (text == nullptr) return nullptr;
  char* p = strndupOrNull(text, n);
  if (p == nullptr) allocFailedAt(bugNumber, file, line);
  return p;
}
