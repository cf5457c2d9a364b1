// The names one save works with, all in its target's directory, which is
// opened once: every step names files relative to it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "support/QrelFWFileDescriptor.h"

namespace QrelFirewall {

class SaveTarget {
 public:
  explicit SaveTarget(const char* path);
  // Opens the directory; false with errno set when it cannot be.
  bool openDirectory();
  int directory() const { return mDirectory.get(); }
  const std::string& path() const { return mPath; }
  // The target's name in its directory.
  const std::string& name() const { return mName; }
  // name.old, or empty where that does not fit the directory's name limit.
  const std::string& backupName() const { return mBackupName; }
  long nameMax() const { return mNameMax; }
  // Prefixes of the new content's working name and of a backup's.
  const std::string& workPrefix() const { return mWorkPrefix; }
  const std::string& stagePrefix() const { return mStagePrefix; }
  // A name of the directory as the log shows it: beside the target's path.
  std::string shown(const std::string& name) const { return mDirectoryPart + name; }
  // The directory as the log shows it, for a file that has no name.
  std::string shownDirectory() const { return mDirectoryPart.empty() ? "./" : mDirectoryPart; }
  // Removes a name the save made there; one that stays is logged.
  void removeMade(const std::string& name) const;
  // True where the directory is sticky and neither it nor what stands at
  // the target's name (seen) is ours, and we may not act for other users:
  // the name can then be neither replaced nor removed by us, and so
  // neither could a second name we gave what stands there.
  bool othersHoldTheName(const struct stat& seen) const;

 private:
  // The working and backup names that fit names of at most nameMax bytes.
  void limitNames(long nameMax);

  std::string mPath;
  std::string mDirectoryPart;  // up to the last '/', inclusive
  std::string mName;
  std::string mBackupName;
  std::string mWorkPrefix;
  std::string mStagePrefix;
  long mNameMax = 255;
  FileDescriptor mDirectory;
};

}  // namespace QrelFirewall
