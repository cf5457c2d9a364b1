// How the scanner reads a stream: 8192 bytes a read into its buffer, one read
// a refill while the buffer has its first size (16384 bytes), so a pipe is
// parsed as it comes and a refused byte ends the parse without reading on.
// Once a token outgrew that buffer, a refill fills all the room the grown
// buffer has, so the token costs a few refills, not one per 8192 bytes.
#pragma once

#include <cstddef>
#include <cstdio>

namespace QrelFirewall {

constexpr size_t kLangStreamBufferSize = 16384;
constexpr size_t kLangStreamReadSize = 8192;

// A scanner holds its token in progress whole, so one that never ends (a
// comment left open on an endless stream) would grow its buffer for ever: a
// buffer is not grown past this limit, 256 MiB by default, and the token is
// refused ("fatal error - scanner input buffer overflow", status 16).
size_t LangScanBufferLimit();
void LangSetScanBufferLimit(size_t bytes);

// Up to `room` bytes of `stream` into `buffer`; 0 at its end.  A read error
// (an interrupted read is retried) sets *error to its errno.
size_t LangReadStream(FILE* stream, char* buffer, size_t room, int* error);

}  // namespace QrelFirewall
