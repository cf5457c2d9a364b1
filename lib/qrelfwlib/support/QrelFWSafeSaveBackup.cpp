#include "support/QrelFWSafeSaveBackup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

namespace {

bool copyBounded(int in, int out, uint64_t limit) {
  char buffer[65536];
  uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // The size was checked, but the file may be growing meanwhile.
    copied += static_cast<uint64_t>(n);
    if (copied > limit) {
      errno = EFBIG;
      return false;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Said as every other save without a backup says it: name.old was never
// made, so the line names only the target.
void logNotStaged(const SaveTarget& target, const std::string& cause) {
  Log(LOG_WARNING, "[WARN] backup of config file %s not kept: %s\n", target.path().c_str(),
      cause.c_str());
}

// For when no link can be made (a file system without them, or one that
// refuses them here): a private copy of the regular file lstat saw.  False
// with the cause.
bool stageCopy(const SaveTarget& target, const struct stat& seen, std::string& stage,
               std::string& cause) {
  if (!S_ISREG(seen.st_mode)) {
    cause = "only a regular file is copied";
    return false;
  }
  // O_NOFOLLOW: a link put in the file's place meanwhile is not opened;
  // O_NONBLOCK: nor does a FIFO, or a lease someone holds, stall the save.
  FileDescriptor in(::openat(target.directory(), target.name().c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (in.get() < 0 || ::fstat(in.get(), &opened) != 0) {
    cause = std::strerror(errno);
    Log(LOG_WARNING, "[WARN] failed to open config file %s: %s\n", target.path().c_str(),
        cause.c_str());
    return false;
  }
  if (!S_ISREG(opened.st_mode) || !sameFile(opened, seen)) {
    cause = "it was replaced meanwhile";
    Log(LOG_WARNING, "[WARN] failed to open config file %s: %s\n", target.path().c_str(),
        cause.c_str());
    return false;
  }
  if (opened.st_size < 0 || static_cast<uint64_t>(opened.st_size) > kMaxConfigFileSize) {
    Log(LOG_WARNING, "[WARN] file %s is larger than %llu bytes\n", target.path().c_str(),
        static_cast<unsigned long long>(kMaxConfigFileSize));
    cause = std::strerror(EFBIG);
    return false;
  }
  if (CopyToUniqueFile(in.get(), target.directory(), target.stagePrefix(), kMaxConfigFileSize,
                       stage, target.shown("")))
    return true;
  cause = std::strerror(errno);
  return false;
}

}  // namespace

bool CopyToUniqueFile(int in, int directory, const std::string& prefix, uint64_t limit,
                      std::string& name, const std::string& shownDirectory) {
  struct stat info {};
  if (::fstat(in, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) {
    errno = EFBIG;
    return false;
  }
  FileDescriptor out(CreateUniqueFile(directory, prefix, name));
  if (out.get() < 0) return false;
  const bool copied = copyBounded(in, out.get(), limit) && ::fsync(out.get()) == 0;
  if (!copied) {
    const int error = errno;
    RemoveMadeName(directory, name, shownDirectory);
    errno = error;
  }
  return copied;
}

bool StageBackup(const SaveTarget& target, const SafeSaveSteps& steps, const struct stat& seen,
                 std::string& stage) {
  const int directory = target.directory();
  if (MakeUniqueName(target.stagePrefix(), stage, [&](const std::string& candidate) {
        return steps.link(directory, target.name().c_str(), candidate.c_str()) == 0;
      })) {
    // The name may have been given to something else since lstat looked.
    struct stat linked {};
    if (::fstatat(directory, stage.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(linked, seen))
      return true;
    target.removeMade(stage);
    stage.clear();
    logNotStaged(target, "it was replaced meanwhile");
    return false;
  }
  stage.clear();
  // Nothing to keep: the target went meanwhile.
  if (errno == ENOENT) return false;
  const std::string linkCause = std::strerror(errno);
  std::string cause;
  if (stageCopy(target, seen, stage, cause)) return true;
  stage.clear();
  logNotStaged(target, "failed to link it: " + linkCause + ", failed to copy it: " + cause);
  return false;
}

void MoveBackup(const SaveTarget& target, const SafeSaveSteps& steps, const std::string& stage) {
  const std::string backup = target.shown(target.backupName());
  if (steps.rename(target.directory(), stage.c_str(), target.backupName().c_str()) != 0) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] backup of config file %s not kept: failed to rename %s to %s: %s\n",
        target.path().c_str(), target.shown(stage).c_str(), backup.c_str(), std::strerror(error));
    return;
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] copied config file %s to %s\n", LogName(FW_LOG_UTIL),
        target.path().c_str(), backup.c_str());
}

void LogBackupDoesNotFit(const SaveTarget& target) {
  Log(LOG_WARNING,
      "[WARN] backup of config file %s not kept: %s.old would be longer than the %ld bytes a "
      "name may have\n",
      target.path().c_str(), target.name().c_str(), target.nameMax());
}

}  // namespace QrelFirewall
