// The backup a save keeps of what its target's name held: the regular file,
// or the symbolic link itself.  Nothing is read, linked or written through a
// link, and name.old is replaced only once the target has been.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "support/QrelFWSafeSaveSteps.h"
#include "support/QrelFWSaveTarget.h"

namespace QrelFirewall {

// For file systems that cannot swap two names: gives what stands at the
// target's name a second, unique name (stage), made without following a
// link and checked to be what lstat saw (seen).  Where no link can be made,
// a regular file of at most kMaxConfigFileSize bytes is copied, read
// through a descriptor that is checked to be that file.  False, logged
// with its cause, when no backup can be staged.
bool StageBackup(const SaveTarget& target, const SafeSaveSteps& steps, const struct stat& seen,
                 std::string& stage);
// Moves the staged backup to name.old, after the target was replaced.  A
// failure is logged; the save has succeeded all the same.
void MoveBackup(const SaveTarget& target, const SafeSaveSteps& steps, const std::string& stage);
// Logs that the target is replaced without a backup, as name.old would not
// fit within the directory's name limit.
void LogBackupDoesNotFit(const SaveTarget& target);
// Copies the regular file open at in into a new file of mode 0600 named
// prefix + a unique suffix in directory (or AT_FDCWD), flushed to disk.
// False, with errno set and nothing left behind, when the file holds more
// than limit bytes (EFBIG) or any step fails; a copy that cannot be removed
// is logged as shownDirectory + its name.
bool CopyToUniqueFile(int in, int directory, const std::string& prefix, uint64_t limit,
                      std::string& name, const std::string& shownDirectory = "");

}  // namespace QrelFirewall
