#include "support/QrelFWSafeSaveBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    if (copied > limit) return false;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

// Stages a copy of the file at path, for when it cannot be linked (another
// file system behind a symbolic link, or links not allowed there).
bool stageCopy(const char* path, const std::string& prefix, std::string& stage) {
  // O_NONBLOCK: a FIFO put in the file's place, or a lease someone holds on
  // it, must not stall the save.
  FileDescriptor in(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
    Log(LOG_WARNING, "[WARN] failed to open config file %s\n", path);
    return false;
  }
  if (!S_ISREG(info.st_mode)) return false;
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxConfigFileSize) {
    Log(LOG_WARNING, "[WARN] file %s is larger than %llu bytes\n", path,
        static_cast<unsigned long long>(kMaxConfigFileSize));
    return false;
  }
  return CopyToUniqueFile(in.get(), prefix, kMaxConfigFileSize, stage);
}

bool isRegularName(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool CopyToUniqueFile(int in, const std::string& prefix, uint64_t limit, std::string& name) {
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) > limit)
    return false;
  FileDescriptor out(CreateUniqueFile(prefix, name));
  if (out.get() < 0) return false;
  const bool copied = copyBounded(in, out.get(), limit) && ::fsync(out.get()) == 0;
  if (!copied) ::unlink(name.c_str());
  return copied;
}

void KeepBackup(const char* path, const std::string& oldPath) {
  const std::string prefix = oldPath + ".tmp.";
  std::string stage;
  bool staged = false;
  if (LinkUnique(path, prefix, stage)) {
    // Linked through whatever path named: only a regular file is a backup.
    staged = isRegularName(stage);
    if (!staged) ::unlink(stage.c_str());
  } else if (errno == ENOENT) {
    // Nothing to keep yet, for example on a first save.
    Log(LOG_WARNING, "[WARN] failed to open config file %s\n", path);
    return;
  } else {
    staged = stageCopy(path, prefix, stage);
  }
  if (!staged || ::rename(stage.c_str(), oldPath.c_str()) != 0) {
    // The save goes on: the backup is a courtesy, the target is what matters.
    if (staged) ::unlink(stage.c_str());
    Log(LOG_WARNING, "[WARN] failed to copy config file %s to %s\n", path, oldPath.c_str());
    return;
  }
  // When a save running beside this one already made oldPath a link to the
  // same file, the rename succeeds without moving anything.
  ::unlink(stage.c_str());
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] copied config file %s to %s\n", LogName(FW_LOG_UTIL), path,
        oldPath.c_str());
}

}  // namespace QrelFirewall
