// The file a save writes its new content to, in the target's directory.
// Unnamed where the file system can make such a file, so that a save killed
// while writing leaves nothing behind, and named only once whole; elsewhere
// a new file under a unique working name.  The working name it holds is
// removed when it goes: by then it has been moved into place, or it names
// what the save no longer needs.  Every failure is logged with its cause.
#pragma once

#include <string>

#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWSafeSave.h"
#include "support/QrelFWSafeSaveSteps.h"
#include "support/QrelFWSaveTarget.h"

namespace QrelFirewall {

class WorkingFile {
 public:
  WorkingFile(const SaveTarget& target, const SafeSaveSteps& steps);
  ~WorkingFile();
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // False, logged with its cause, when no file can be made.
  bool create();
  // Writes the object and flushes it to disk; false, logged, on any failure.
  bool write(void* object, util_serialize_callback_t callback);
  // The unnamed file takes the target's name, where nothing stands there;
  // false with errno set (EEXIST where something does).
  bool nameAsTarget();
  // Gives the file a working name, where it has none: linked where it is
  // unnamed, or copied to a new named file where it cannot be linked.
  // False, logged, on failure.
  bool nameUniquely();
  bool hasName() const { return !mName.empty(); }
  const std::string& name() const { return mName; }
  // How the log names it: its name, or, while it has none, "in" and its
  // directory.
  std::string shown() const;

 private:
  const SaveTarget& mTarget;
  const SafeSaveSteps& mSteps;
  FileDescriptor mFd;
  std::string mName;
};

}  // namespace QrelFirewall
