// Running helper programs, in the public face.
#include "qrelfw/FWRunCommand.h"
#include "support/QrelFWRunCommandStatus.h"

namespace QrelFirewall {

// Passes null for the status argument of RunCommandWithStatus, so callers learn the outcome from
// the returned bool and the two output buffers.
bool RunCommand(const char* path, char* const argv[], char* outBuffer, int* outLength,
                char* errBuffer, int* errLength, const void* inputData, uint32_t inputLength) {
  return RunCommandWithStatus(path, argv, outBuffer, outLength, errBuffer, errLength, inputData,
                              inputLength, nullptr);
}

}  // namespace QrelFirewall
