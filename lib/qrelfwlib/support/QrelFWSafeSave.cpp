// Saving configuration files safely, and serialising objects to open files.
//
// A configuration file is replaced only by a complete new version: the new
// content goes to path.tmp, is flushed to disk, and is then renamed over path
// (an atomic step), so a crash or kill at any moment leaves either the old or
// the new file at path.  The previous file is copied to path.old first.  Both
// files are created with mode 0600 and never exist with wider permissions.
#include "support/QrelFWSafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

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

void backUp(const char* path, const std::string& oldPath) {
  int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Log(LOG_WARNING, "[WARN] failed to open config file %s\n", path);
    return;
  }
  int out = createPrivate(oldPath);
  if (out < 0) {
    Log(LOG_WARNING, "[WARN] failed to open old file %s\n", oldPath.c_str());
    ::close(in);
    return;
  }
  bool copied = true;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      copied = false;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, buffer, static_cast<size_t>(n))) {
      copied = false;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0) copied = false;
  if (!copied) {
    // The save goes on: the backup is a courtesy, the target is what matters.
    Log(LOG_WARNING, "[WARN] failed to copy config file %s to %s\n", path, oldPath.c_str());
    return;
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] copied config file %s to %s\n", LogName(FW_LOG_UTIL), path,
        oldPath.c_str());
}

bool syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback) {
  if (path == nullptr || callback == nullptr) return false;
  const std::string tmpPath = std::string(path) + ".tmp";
  const std::string oldPath = std::string(path) + ".old";

  backUp(path, oldPath);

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
  if (::rename(tmpPath.c_str(), path) != 0) {
    Log(LOG_WARNING, "[WARN] failed to rename temporary file %s to %s\n", tmpPath.c_str(), path);
    return false;
  }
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
