// Running a helper program whose exit status matters: RunCommand that also
// tells how the child ended.
#pragma once

#include <cstdint>

namespace QrelFirewall {

// RunCommand, with *exitStatus (when not null) the child's exit status, or -1
// when it did not start or did not exit normally.
bool RunCommandWithStatus(const char* path, char* const argv[], char* outBuffer, int* outLength,
                          char* errBuffer, int* errLength, const void* inputData,
                          uint32_t inputLength, int* exitStatus);

}  // namespace QrelFirewall
