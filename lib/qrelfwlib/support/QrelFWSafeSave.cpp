// Saving configuration files safely, and serialising objects to open files.
//
// A configuration file is replaced only by a complete new version, and no
// step follows a symbolic link at its name.  The new content is written,
// flushed to disk, to a file in path's directory: an unnamed one where the
// file system can make it (so a save killed at any moment leaves nothing),
// else a new file under a working name.  Only when whole is it given a name:
// path's own where nothing stands there yet; otherwise a working name that
// is then swapped with path in one step, so path holds the new file and the
// working name exactly what stood at path (the regular file, or the link
// itself), which then becomes path.old.  A crash or kill at any moment
// leaves either the old or the new file at path, and path.old is replaced
// only after path was: a failed save leaves both as they were and removes
// what it made.  Should only the last move fail, the save has succeeded and
// the log says that no backup was kept.  The working name exists only from
// the naming to the backup's move, three renames with nothing written in
// between: only a kill in that instant leaves it (holding a whole version).
//
// Where names cannot be swapped, what stands at path is first linked (the
// link itself, never what it names, checked against what lstat saw) under a
// working name, then the new file is renamed over path, and the backup moved
// to path.old after that; a kill between those steps may leave a working
// file (path.tmp.<suffix> or path.old.tmp.<suffix>) that no save removes.
//
// Working names are path's name, shortened so that they fit the directory's
// name limit, + ".tmp." or ".old.tmp." + a random suffix, each made only
// where no name exists: nobody can plant a link there beforehand, and the
// new content is written through the descriptor that made the file, never
// by name.  Saves running at the same time thus never share a file and need
// no lock, and nothing another user holds (a lock, a lease, a FIFO) can
// stall a save.  A name too long to take ".old" is saved without a backup.
// The new file has mode 0600 and never exists with wider permissions; the
// backup keeps its own.  Saving through a symbolic link replaces the link
// with a regular file.
#include "support/QrelFWSafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/QrelFWLog.h"
#include "support/QrelFWSafeSaveBackup.h"
#include "support/QrelFWSafeSaveSteps.h"
#include "support/QrelFWSaveTarget.h"
#include "support/QrelFWWorkingFile.h"

namespace QrelFirewall {

namespace {

// What stands at the target's name must be a regular file or a symbolic
// link (which the save replaces): renaming over a directory cannot succeed,
// and a FIFO or a device is no configuration file.  Nothing is created
// beside a refused target.  seen is what lstat saw, exists whether it saw
// anything.
bool refusedTarget(const char* path, struct stat& seen, bool& exists) {
  if (*path == '\0') {
    Log(LOG_WARNING, "[WARN] config file name is empty\n");
    return true;
  }
  exists = ::lstat(path, &seen) == 0;
  const size_t length = std::strlen(path);
  const bool namesAFile = path[length - 1] != '/';
  if (namesAFile && (!exists || S_ISREG(seen.st_mode) || S_ISLNK(seen.st_mode))) return false;
  Log(LOG_WARNING, "[WARN] config file %s is not a regular file\n", path);
  return true;
}

void logRenameFailed(const WorkingFile& work, const SaveTarget& target) {
  const int error = errno;
  Log(LOG_WARNING, "[WARN] failed to rename temporary file %s to %s: %s\n", work.shown().c_str(),
      target.path().c_str(), std::strerror(error));
}

// Removes a staged backup on every way out; after a move that succeeded
// nothing is left to remove, unless name.old was a link to the same file
// already (then the move changes nothing).
class StagedBackup {
 public:
  StagedBackup(int directory, std::string& name) : mDirectory(directory), mName(name) {}
  ~StagedBackup() {
    if (!mName.empty()) ::unlinkat(mDirectory, mName.c_str(), 0);
  }
  StagedBackup(const StagedBackup&) = delete;
  StagedBackup& operator=(const StagedBackup&) = delete;

 private:
  int mDirectory;
  const std::string& mName;
};

// Names cannot be swapped here: the backup is staged before the target is
// replaced, and moved into place after.
bool replaceStagingBackup(const SaveTarget& target, const SafeSaveSteps& steps, WorkingFile& work,
                          const struct stat& seen) {
  std::string stage;
  StagedBackup staged(target.directory(), stage);
  StageBackup(target, steps, seen, stage);
  if (steps.rename(target.directory(), work.name().c_str(), target.name().c_str()) != 0) {
    logRenameFailed(work, target);
    return false;
  }
  if (!stage.empty()) MoveBackup(target, steps, stage);
  return true;
}

bool installNewFile(const SaveTarget& target, const SafeSaveSteps& steps, WorkingFile& work,
                    bool exists, struct stat& seen) {
  const int directory = target.directory();
  if (!exists && !work.hasName()) {
    if (work.nameAsTarget()) return true;
    // A save beside this one got there first: its file is replaced.
    if (errno == EEXIST)
      exists = ::fstatat(directory, target.name().c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
  }
  if (!work.nameUniquely()) return false;
  if (exists && target.backupName().empty()) {
    LogBackupDoesNotFit(target);
    exists = false;
  }
  if (!exists) {
    if (steps.rename(directory, work.name().c_str(), target.name().c_str()) != 0) {
      logRenameFailed(work, target);
      return false;
    }
    return true;
  }
  if (steps.exchange(directory, work.name().c_str(), target.name().c_str()) != 0) {
    if (StepUnsupported(errno)) return replaceStagingBackup(target, steps, work, seen);
    logRenameFailed(work, target);
    return false;
  }
  // The working name now holds what stood at the target's name.  Anything
  // but a file or a link put there meanwhile is put back.
  struct stat previous {};
  if (::fstatat(directory, work.name().c_str(), &previous, AT_SYMLINK_NOFOLLOW) != 0 ||
      !(S_ISREG(previous.st_mode) || S_ISLNK(previous.st_mode))) {
    steps.exchange(directory, work.name().c_str(), target.name().c_str());
    Log(LOG_WARNING, "[WARN] config file %s is not a regular file\n", target.path().c_str());
    return false;
  }
  MoveBackup(target, steps, work.name());
  return true;
}

}  // namespace

bool SafeSaveConfigFileWith(const SafeSaveSteps& steps, const char* path, void* object,
                            util_serialize_callback_t callback) {
  if (path == nullptr || callback == nullptr) return false;
  struct stat seen {};
  bool exists = false;
  if (refusedTarget(path, seen, exists)) return false;
  SaveTarget target(path);
  if (!target.openDirectory()) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s: %s\n",
        target.shown(target.workPrefix()).c_str(), std::strerror(error));
    return false;
  }
  WorkingFile work(target, steps);
  if (!work.create() || !work.write(object, callback)) return false;
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote temporary file %s\n", LogName(FW_LOG_UTIL),
        work.shown().c_str());
  if (!installNewFile(target, steps, work, exists, seen)) return false;
  // The new name itself reaches the disk with the directory.
  ::fsync(target.directory());
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote config file %s\n", LogName(FW_LOG_UTIL), path);
  return true;
}

bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback) {
  return SafeSaveConfigFileWith(SystemSafeSaveSteps(), path, object, callback);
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
  // What the stream still buffers must reach its file too: a full disk may
  // show only here.
  if (done == data.size() && std::fflush(stream) == 0) return true;
  const int error = errno;
  Log(LOG_WARNING, "[WARN] failed to write to file pointer: %s\n", std::strerror(error));
  return false;
}

}  // namespace QrelFirewall
