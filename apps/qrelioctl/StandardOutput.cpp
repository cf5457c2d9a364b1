#include "StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "FinishOutput.h"
#include "KeptReasonOutput.h"

namespace Qrelioctl {

namespace {

// Lives as long as the process: `stdout` points into it to the end.
KeptReasonOutput* gOutput = nullptr;

// Input is opened for writing and output for reading: a read or write on
// the descriptor fails with EBADF as before, but it is no longer free.
void holdIfClosed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
  if (held < 0 || held == fd) return;
  // A lower descriptor was free after all: move it into place.
  ::dup2(held, fd);
  ::close(held);
}

}  // namespace

void TakeStandardOutput() {
  if (gOutput != nullptr) return;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) holdIfClosed(fd);
  gOutput = new KeptReasonOutput(STDOUT_FILENO);
  if (gOutput->stream() != nullptr) stdout = gOutput->stream();
}

int StandardOutputFailure() {
  return gOutput != nullptr ? gOutput->firstFailure() : 0;
}

int FinishStandardOutput(int status) {
  return FinishOutput(stdout, status, StandardOutputFailure);
}

void EndCommand(int status) {
  std::exit(FinishStandardOutput(status));
}

}  // namespace Qrelioctl
