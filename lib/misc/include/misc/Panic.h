// Ending the process on unrecoverable errors, and small low-level helpers.
#pragma once

#include <cstddef>

// Prints the formatted text to standard error and aborts.
[[noreturn]] void Panic(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define NOT_REACHED() Panic("NOT_REACHED %s:%d\n", __FILE__, __LINE__)

// Word copy when all three are multiples of 4, else a byte copy.
void* CopyWords(void* dst, const void* src, size_t n);

// Called after a failed kernel call; a hook for debugging, empty here.
void FailureHook();
