// Standard output as every command writes it: through `stdout`, whose first
// failed write keeps its reason for the end of the command.
#pragma once

namespace Qrelioctl {

// At start-up, before anything is printed.  A closed descriptor 0, 1 or 2
// is held open on /dev/null the wrong way round, so no file the tool opens
// takes its number and it still fails as a closed one does (EBADF); then
// `stdout` becomes a stream over descriptor 1 that keeps its first failure.
void TakeStandardOutput();

// The errno of the first failed write to standard output; 0 while none has
// failed or before TakeStandardOutput.
int StandardOutputFailure();

// FinishOutput on standard output: `status`, or 1 with the write error line
// when output was lost.
int FinishStandardOutput(int status);

// Ends the process as a command ends, from wherever it stands.
[[noreturn]] void EndCommand(int status);

}  // namespace Qrelioctl
