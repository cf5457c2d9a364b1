#include "support/QrelFWPreparedSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/QrelFWLog.h"
#include "support/QrelFWSafeSaveBackup.h"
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
  StagedBackup(const SaveTarget& target, std::string& name) : mTarget(target), mName(name) {}
  ~StagedBackup() {
    if (!mName.empty()) mTarget.removeMade(mName);
  }
  StagedBackup(const StagedBackup&) = delete;
  StagedBackup& operator=(const StagedBackup&) = delete;

 private:
  const SaveTarget& mTarget;
  const std::string& mName;
};

// Names cannot be swapped here: the backup is staged before the target is
// replaced, and moved into place after.
bool replaceStagingBackup(const SaveTarget& target, const SafeSaveSteps& steps, WorkingFile& work,
                          const struct stat& seen) {
  // Where the rename is bound to fail, a second name for another user's
  // file is not made: we could not remove it again.
  if (target.othersHoldTheName(seen)) {
    errno = EPERM;
    logRenameFailed(work, target);
    return false;
  }
  std::string stage;
  StagedBackup staged(target, stage);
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

PreparedSave::PreparedSave(const SafeSaveSteps& steps) : mSteps(steps) {}

PreparedSave::~PreparedSave() = default;

bool PreparedSave::prepare(const char* path, void* object, util_serialize_callback_t callback) {
  if (path == nullptr || callback == nullptr || mTarget) return false;
  mPath = path;
  if (refusedTarget(path, mSeen, mExists)) return false;
  mTarget = std::make_unique<SaveTarget>(path);
  if (!mTarget->openDirectory()) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] failed to open temporary file in %s: %s\n",
        mTarget->shownDirectory().c_str(), std::strerror(error));
    return false;
  }
  mWork = std::make_unique<WorkingFile>(*mTarget, mSteps);
  if (!mWork->create() || !mWork->write(object, callback)) {
    mWork.reset();
    return false;
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote temporary file %s\n", LogName(FW_LOG_UTIL),
        mWork->shown().c_str());
  return true;
}

bool PreparedSave::commit() {
  if (!mWork || mCommitted) return false;
  if (!installNewFile(*mTarget, mSteps, *mWork, mExists, mSeen)) return false;
  mCommitted = true;
  // The new name itself reaches the disk with the directory.  Should that
  // fail, the file is in place all the same: the save has succeeded.
  if (mSteps.sync(mTarget->directory()) != 0) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] failed to sync the directory of config file %s: %s\n", mPath.c_str(),
        std::strerror(error));
  }
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] wrote config file %s\n", LogName(FW_LOG_UTIL), mPath.c_str());
  return true;
}

bool PreparedSave::mayCommit() const {
  if (!mWork || mCommitted) return false;
  struct stat standing {};
  // Nothing there (or nothing we can see): commit gives the name, or fails
  // and says why.
  if (::fstatat(mTarget->directory(), mTarget->name().c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
    return true;
  if (!S_ISREG(standing.st_mode) && !S_ISLNK(standing.st_mode)) {
    Log(LOG_WARNING, "[WARN] config file %s is not a regular file\n", mPath.c_str());
    return false;
  }
  if (mTarget->othersHoldTheName(standing)) {
    errno = EPERM;
    logRenameFailed(*mWork, *mTarget);
    return false;
  }
  return true;
}

bool CommitTogether(std::initializer_list<PreparedSave*> saves) {
  // Each name is checked before any is given: a name that is bound to
  // refuse its file would otherwise leave the files before it replaced.
  // Every refusal is logged.
  bool all = true;
  for (const PreparedSave* save : saves) all = save->mayCommit() && all;
  for (PreparedSave* save : saves) {
    if (!all) break;
    all = save->commit();
  }
  if (all) return true;
  std::string held;
  for (const PreparedSave* save : saves) {
    if (!held.empty()) held += ", ";
    held += save->path() + (save->committed() ? " holds the new version" : " is as it was");
  }
  Log(LOG_WARNING, "[WARN] files saved together: %s\n", held.c_str());
  return false;
}

}  // namespace QrelFirewall
