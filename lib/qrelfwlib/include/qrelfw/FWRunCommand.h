// Running helper programs of the host.
#pragma once

#include <cstdint>

namespace QrelFirewall {

// Runs path with argv and no environment, feeding inputData to its standard
// input and collecting its standard output and error.  *outLength and
// *errLength give the capacities on entry and the counts read on return
// (*outLength -1 when nothing was read; outBuffer is always terminated within
// its capacity).  False only when the child could not be started.
bool RunCommand(const char* path, char* const argv[], char* outBuffer, int* outLength,
                char* errBuffer, int* errLength, const void* inputData, uint32_t inputLength);

}  // namespace QrelFirewall
