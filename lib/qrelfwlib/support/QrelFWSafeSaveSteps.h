// The file-system operations a save is made of.  Some exist only on some
// file systems (an unnamed file, swapping two names), and any may fail; a
// save takes them from here, so that each can be replaced to fail or to be
// missing.  Names are relative to the target's directory.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace QrelFirewall {

struct SafeSaveSteps {
  // A new unnamed file (read and write) in directory, or -1 with errno:
  // EOPNOTSUPP, EISDIR or EINVAL where none can be made there.
  int (*openUnnamed)(int directory);
  // A new named file (write only, mode 0600) made only where nothing is.
  int (*createNamed)(int directory, const char* name);
  // Gives the unnamed file open at fd the name given.
  int (*nameUnnamed)(int fd, int directory, const char* name);
  // A second name, to, for what stands at from; a symbolic link is linked
  // itself, never what it names.
  int (*link)(int directory, const char* from, const char* to);
  // Swaps what the two names stand for, in one step; -1 with EINVAL,
  // ENOSYS or EOPNOTSUPP where that cannot be done.
  int (*exchange)(int directory, const char* first, const char* second);
  int (*rename)(int directory, const char* from, const char* to);
  // Writes to the new file, as write(2) does.
  ssize_t (*write)(int fd, const void* data, size_t size);
  // Flushes the new file, or the directory, to disk.
  int (*sync)(int fd);
};

// The system's own operations.
const SafeSaveSteps& SystemSafeSaveSteps();
// True when errno says an operation does not exist here, as opposed to
// having failed.
bool StepUnsupported(int error);

}  // namespace QrelFirewall
