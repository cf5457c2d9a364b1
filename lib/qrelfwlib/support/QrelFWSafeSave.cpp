// Saving configuration files safely, and serialising objects to open files.
//
// A configuration file is replaced only by a complete new version: the new
// content goes to a temporary file beside path, is flushed to disk, and is
// then renamed over path (an atomic step), so a crash or kill at any moment
// leaves either the old or the new file at path.  Once the new version is
// whole, the previous file becomes path.old: a hard link made under a
// staging name and renamed into place, so the last good backup is replaced
// only by a whole one, keeps the previous file's mode, and costs no copy.
// The new file has mode 0600 and never exists with wider permissions.  A
// failed save leaves path and path.old as they were and removes what it made.
//
// The temporary and staging names are path.tmp.<suffix> and
// path.old.tmp.<suffix>, the suffix random and the file made only where no
// name exists: nobody can plant a link there beforehand, and the new content
// is written through the descriptor that created the file, never by name.
// Saves running at the same time thus never share a file and need no lock,
// and nothing another user holds (a lock, a lease, a FIFO) can stall a save.
// Saving through a symbolic link replaces the link with a regular file.
#include "support/QrelFWSafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/QrelFWDescriptorOutputBuffer.h"
#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWSafeSaveBackup.h"
#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

namespace {

std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A target that exists must be a regular file: reading a FIFO or a device
// for its backup would block or never end, and renaming over a directory
// cannot succeed.  Nothing is created beside a refused target.
bool refusedTarget(const char* path) {
  if (*path == '\0') {
    Log(LOG_WARNING, "[WARN] config file name is empty\n");
    return true;
  }
  struct stat info {};
  if (::stat(path, &info) != 0 || S_ISREG(info.st_mode)) return false;
  Log(LOG_WARNING, "[WARN] config file %s is not a regular file\n", path);
  return true;
}

// Removes the temporary file on every way out but the rename.
class TemporaryName {
 public:
  explicit TemporaryName(const std::string& name) : mName(name) {}
  ~TemporaryName() {
    if (!mKept) ::unlink(mName.c_str());
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  void keep() { mKept = true; }

 private:
  const std::string& mName;
  bool mKept = false;
};

// Writes the object through the descriptor, flushed to disk, and closes it.
// written receives the file's identity.
bool writeTemporary(FileDescriptor& fd, const std::string& name, void* object,
                    util_serialize_callback_t callback, struct stat& written) {
  {
    DescriptorOutputBuffer buffer(fd.get());
    std::fstream stream;
    static_cast<std::ios&>(stream).rdbuf(&buffer);
    if (callback(object, &stream) != UTIL_STATUS_SUCCESS) {
      Log(LOG_WARNING, "[WARN] failed to write temporary file %s\n", name.c_str());
      return false;
    }
    // Buffered data goes out here: a full disk may show up only now.
    stream.flush();
    if (stream.fail() || buffer.failed()) {
      Log(LOG_WARNING, "[WARN] failed to close temporary file %s\n", name.c_str());
      return false;
    }
  }
  if (::fsync(fd.get()) != 0 || ::fstat(fd.get(), &written) != 0 || ::close(fd.release()) != 0) {
    Log(LOG_WARNING, "[WARN] failed to close temporary file %s\n", name.c_str());
    return false;
  }
  return true;
}

// The name may have been replaced since the file was made: only the file
// that was written is renamed into place.
bool stillNames(const std::string& name, const struct stat& written) {
  struct stat now {};
  return ::lstat(name.c_str(), &now) == 0 && now.st_dev == written.st_dev &&
         now.st_ino == written.st_ino;
}

}  // namespace

bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback) {
  if (path == nullptr || callback == nullptr) return false;
  if (refusedTarget(path)) return false;
  const std::string oldPath = std::string(path) + ".old";

  std::string tmpPath;
  FileDescriptor fd(CreateUniqueFile(std::string(path) + ".tmp.", tmpPath));
  if (fd.get() < 0) {
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s\n", tmpPath.c_str());
    return false;
  }
  TemporaryName temporary(tmpPath);
  struct stat written {};
  if (!writeTemporary(fd, tmpPath, object, callback, written)) return false;
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote temporary file %s\n", LogName(FW_LOG_UTIL), tmpPath.c_str());

  KeepBackup(path, oldPath);
  if (!stillNames(tmpPath, written) || ::rename(tmpPath.c_str(), path) != 0) {
    Log(LOG_WARNING, "[WARN] failed to rename temporary file %s to %s\n", tmpPath.c_str(), path);
    return false;
  }
  temporary.keep();
  // The rename itself reaches the disk with the directory.
  FileDescriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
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
