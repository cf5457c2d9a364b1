// The control tool's commands as the daemon runs them (see qrelsim.cpp):
// load, show, stop, faults, clear-faults, fault, received, journal, trace.
#pragma once

#include <string>
#include <vector>

namespace Sim {

class SimHost;

// Runs one command; its output, or the message of a refusal, goes to out.
// Returns the exit status: 0, 1 for a failure, 2 for a malformed command.
int runControl(SimHost& host, const std::vector<std::string>& args, std::string& out);

}  // namespace Sim
