/*
 * Binds the steps of a save to the Linux calls behind them and hands them out as one table of
 * function pointers.
 */
#include "support/QrelFWSafeSaveSteps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

namespace {

int openUnnamed(int directory) {
  return ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int nameUnnamed(int fd, int directory, const char* name) {
  // Naming by descriptor needs a capability a saver may lack; the process's
  // own descriptor table names the file as well.
  if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  // Only these two errors lead on to the /proc route; another, such as EEXIST for a taken name, is
  // final and keeps its errno.
  if (errno != EPERM && errno != ENOENT) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symbolic link, so it must be followed to reach the open file.
  return ::linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW);
}

int link(int directory, const char* from, const char* to) {
  return ::linkat(directory, from, directory, to, 0);
}

int exchange(int directory, const char* first, const char* second) {
  return ::renameat2(directory, first, directory, second, RENAME_EXCHANGE);
}

int rename(int directory, const char* from, const char* to) {
  return ::renameat(directory, from, directory, to);
}

}  // namespace

const SafeSaveSteps& SystemSafeSaveSteps() {
  static const SafeSaveSteps steps{openUnnamed, CreateNewFile, nameUnnamed, link,
                                   exchange,    rename,        ::write,     ::fsync};
  return steps;
}

// EISDIR counts because a system without O_TMPFILE sees only a directory being opened for writing.
bool StepUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

}  // namespace QrelFirewall
