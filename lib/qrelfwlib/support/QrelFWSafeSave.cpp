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
// Where what stands at path can be neither linked nor copied, the save goes
// on without a backup, and the log says that none was kept.
// In a sticky directory where neither the directory nor what stands at path
// is ours, the rename cannot succeed and nothing is linked: a second name for
// another user's file is one we could not remove again.
//
// A save is made of two halves (QrelFWPreparedSave.h): writing the new file
// whole, and naming it.  Callers that replace several files as one write
// each whole and check every name they will replace before they name any,
// so only a naming that fails for a cause not seen beforehand can part them.
//
// Every failure is logged with its cause.  A file that has no name is shown
// by its directory ("in d/"), never by a name it was never given; a name the
// save made and cannot remove again is logged.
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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/QrelFWLog.h"
#include "support/QrelFWPreparedSave.h"
#include "support/QrelFWSafeSaveSteps.h"

namespace QrelFirewall {

bool SafeSaveConfigFileWith(const SafeSaveSteps& steps, const char* path, void* object,
                            util_serialize_callback_t callback) {
  PreparedSave save(steps);
  return save.prepare(path, object, callback) && save.commit();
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
