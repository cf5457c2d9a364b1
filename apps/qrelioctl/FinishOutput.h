// What a command printed must reach its reader: output lost to a full disk
// or a closed pipe makes the command fail, whatever it returned.
#pragma once

#include <cstdio>

namespace Qrelioctl {

// Flushes `out` and returns `status`; when a write to it failed, now or
// earlier, prints one "ERROR: write error" line, naming the system's reason
// when it is known, on standard error and returns 1.
int FinishOutput(std::FILE* out, int status);

}  // namespace Qrelioctl
