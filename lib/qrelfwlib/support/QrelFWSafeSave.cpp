// Saving configuration files safely, and serialising objects to open files.
//
// A configuration file is replaced only by a complete new version: the new
// content goes to path.tmp, is flushed to disk, and is then renamed over path
// (an atomic step), so a crash or kill at any moment leaves either the old or
// the new file at path.  Once the new version is whole, the previous file
// becomes path.old: a hard link made under a passing name and renamed into
// place, so the last good backup is replaced only by a whole one, and a
// failed save leaves both files as they were.  Both files have mode 0600
// and never exist with wider permissions.
//
// Saves in separate processes share these names: each save holds an
// exclusive lock on the directory from its first file to the rename, so one
// writer's temporary file is never truncated or renamed by another.
#include "support/QrelFWSafeSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates path afresh with mode 0600 and returns its descriptor.  Whatever
// was there is removed first and a symbolic link is never followed, so the
// save cannot be redirected to write over some other file.
int createPrivate(const std::string& path) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::fchmod(fd, 0600);
  return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the regular file in into a fresh private file at to, flushed.
bool copyInto(int in, const std::string& to) {
  FileDescriptor out(createPrivate(to));
  if (out.get() < 0) return false;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!writeAll(out.get(), buffer, static_cast<size_t>(n))) return false;
  }
  return ::fsync(out.get()) == 0;
}

// Makes stage a second name of the current file when it already has the
// backup's mode; else (another mode, or no hard links on this file system)
// stage becomes a private copy.
bool stageBackup(const char* path, int current, const struct stat& info, const std::string& stage) {
  ::unlink(stage.c_str());
  if ((info.st_mode & 07777) == 0600 &&
      ::linkat(AT_FDCWD, path, AT_FDCWD, stage.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    struct stat linked {};
    // The name may have been replaced since it was opened: only a link to
    // the file that was checked will do.
    if (::stat(stage.c_str(), &linked) == 0 && linked.st_dev == info.st_dev &&
        linked.st_ino == info.st_ino)
      return true;
    ::unlink(stage.c_str());
  }
  return copyInto(current, stage);
}

void backUp(const char* path, const std::string& stage, const std::string& oldPath) {
  FileDescriptor current(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (current.get() < 0 || ::fstat(current.get(), &info) != 0) {
    Log(LOG_WARNING, "[WARN] failed to open config file %s\n", path);
    return;
  }
  if (!S_ISREG(info.st_mode) || !stageBackup(path, current.get(), info, stage) ||
      ::rename(stage.c_str(), oldPath.c_str()) != 0) {
    // The save goes on: the backup is a courtesy, the target is what matters.
    // The previous backup is still there: only a whole one replaces it.
    ::unlink(stage.c_str());
    Log(LOG_WARNING, "[WARN] failed to copy config file %s to %s\n", path, oldPath.c_str());
    return;
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] copied config file %s to %s\n", LogName(FW_LOG_UTIL), path,
        oldPath.c_str());
}

bool syncFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// A target that exists must be a regular file: reading a FIFO or a device
// for its backup would block or never end, and renaming over a directory
// cannot succeed.  Nothing is created beside a refused target.
bool refusedTarget(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0 || S_ISREG(info.st_mode)) return false;
  Log(LOG_WARNING, "[WARN] config file %s is not a regular file\n", path);
  return true;
}

}  // namespace

bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback) {
  if (path == nullptr || callback == nullptr) return false;
  const std::string tmpPath = std::string(path) + ".tmp";
  const std::string oldPath = std::string(path) + ".old";
  if (refusedTarget(path)) return false;

  // Held until the rename: a lock on the directory, which no rename inside
  // it replaces.  Closing the descriptor releases it, also when killed.
  FileDescriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) {
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s\n", tmpPath.c_str());
    return false;
  }
  while (::flock(directory.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      Log(LOG_WARNING, "[WARN] failed to lock directory of %s\n", path);
      return false;
    }
  }
  // Checked again under the lock: another save may have raced the first look.
  if (refusedTarget(path)) return false;

  int fd = createPrivate(tmpPath);
  if (fd < 0) {
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s\n", tmpPath.c_str());
    return false;
  }
  ::close(fd);
  std::fstream stream(tmpPath, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!stream.is_open()) {
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s\n", tmpPath.c_str());
    return false;
  }
  if (callback(object, &stream) != UTIL_STATUS_SUCCESS) {
    Log(LOG_WARNING, "[WARN] failed to write temporary file %s\n", tmpPath.c_str());
    stream.close();
    return false;
  }
  // Buffered data is written at close: a full disk shows up only here.
  stream.close();
  if (stream.fail() || !syncFile(tmpPath)) {
    Log(LOG_WARNING, "[WARN] failed to close temporary file %s\n", tmpPath.c_str());
    return false;
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote temporary file %s\n", LogName(FW_LOG_UTIL), tmpPath.c_str());
  backUp(path, oldPath + ".tmp", oldPath);
  if (::rename(tmpPath.c_str(), path) != 0) {
    Log(LOG_WARNING, "[WARN] failed to rename temporary file %s to %s\n", tmpPath.c_str(), path);
    return false;
  }
  // The rename itself reaches the disk with the directory.
  ::fsync(directory.get());
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote config file %s\n", LogName(FW_LOG_UTIL), path);
  return true;
}

bool SerializeToFilePointer(FILE* stream, void* object, util_serialize_callback_t callback) {
  if (stream == nullptr || callback == nullptr) return false;
  std::string data;
  if (callback(object, &data) != UTIL_STATUS_SUCCESS) {
    Log(LOG_WARNING, "[WARN] failed to write to file pointer\n");
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    size_t n = std::fwrite(data.data() + done, 1, data.size() - done, stream);
    if (n == 0) break;
    done += n;
  }
  return done == data.size();
}

}  // namespace QrelFirewall
