// What a command printed must reach its reader: output lost to a full disk
// or a closed pipe makes the command fail, whatever it returned.
#pragma once

#include <cstdio>
#include <functional>

namespace Qrelioctl {

// Flushes `out` and returns `status`; when a write to it failed, now or
// earlier, prints one "ERROR: write error" line on standard error and
// returns 1.  The line names the system's reason: the first failure's, when
// `firstFailure` (asked after the flush) keeps it, else the flush's own when
// the flush failed.
int FinishOutput(std::FILE* out, int status, const std::function<int()>& firstFailure = {});

}  // namespace Qrelioctl
