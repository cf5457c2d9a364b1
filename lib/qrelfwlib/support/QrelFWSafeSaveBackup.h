// The backup a save keeps of the file it replaces.
#pragma once

#include <cstdint>
#include <string>

namespace QrelFirewall {

// Makes the file now at path (a symbolic link there is followed) also
// oldPath, under a unique staging name renamed into place, so oldPath is only
// ever replaced by a whole backup.  The backup is a hard link: same inode,
// same mode, no bytes copied.  Where no link can be made, a private copy of a
// regular file of at most kMaxConfigFileSize bytes stands in.  A failure is
// logged and leaves the previous backup as it was.
void KeepBackup(const char* path, const std::string& oldPath);
// Copies the regular file open at in into a new file of mode 0600 named
// prefix + a unique suffix, flushed to disk.  False, with nothing left
// behind, when the file holds more than limit bytes or any step fails.
bool CopyToUniqueFile(int in, const std::string& prefix, uint64_t limit, std::string& name);

}  // namespace QrelFirewall
