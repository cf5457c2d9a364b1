// The trace daemon's stand-in: a UNIX stream socket at the daemon's trace
// path that takes one 260-byte control message per connection, keeps it,
// and answers as its mode says.  Driven by `qrelsim trace ...`.
#pragma once

#include <string>
#include <vector>

namespace Sim {

// qrelsim trace MODE [ANSWER-FILE] | trace received | trace off.  Exit status as runControl.
int runTraceControl(const std::vector<std::string>& args, std::string& out);

}  // namespace Sim
