// Allocation that cannot fail: a failed allocation ends the process through
// Panic.  The located forms (ending in At) name the caller's file and line
// and, unless it is -1, a bug number in the message.
#pragma once

#include <cstddef>

void* SafeMalloc(size_t size);
void* SafeRealloc(void* ptr, size_t size);
void* SafeCalloc(size_t count, size_t size);
char* SafeStrdup(const char* text);
char* SafeStrndup(const char* text, size_t n);

void* SafeMallocAt(size_t size, int bugNumber, const char* file, int line);
void* SafeReallocAt(void* ptr, size_t size, int bugNumber, const char* file, int line);
void* SafeCallocAt(size_t count, size_t size, int bugNumber, const char* file, int line);
char* SafeStrdupAt(const char* text, int bugNumber, const char* file, int line);
char* SafeStrndupAt(const char* text, size_t n, int bugNumber, const char* file, int line);
