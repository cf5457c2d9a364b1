// A save in its two halves, for callers that replace several files as one:
// prepare writes the whole new content, flushed to disk, beside the target
// and names nothing yet; commit puts it in the target's place and keeps what
// stood there as the backup (see QrelFWSafeSave.cpp).  A prepared save that
// is never committed leaves nothing behind.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "support/QrelFWSafeSave.h"
#include "support/QrelFWSafeSaveSteps.h"

namespace QrelFirewall {

class SaveTarget;
class WorkingFile;

class PreparedSave {
 public:
  explicit PreparedSave(const SafeSaveSteps& steps = SystemSafeSaveSteps());
  ~PreparedSave();
  PreparedSave(const PreparedSave&) = delete;
  PreparedSave& operator=(const PreparedSave&) = delete;

  // Writes the object's file form to a new file beside path.  False, logged
  // with its cause, on any failure; path is not touched.
  bool prepare(const char* path, void* object, util_serialize_callback_t callback);
  // Puts the prepared file in path's place.  False, logged, when it cannot
  // be; path and path.old are then as they were.  Once, after a prepare
  // that succeeded.
  bool commit();
  // Whether commit may replace what stands at path now, as far as can be
  // told before anything is named: false, logged as commit would log it,
  // where something other than a file or a link stands there, or where
  // another user holds the name in a sticky directory.  Names nothing.
  bool mayCommit() const;
  bool committed() const { return mCommitted; }
  const std::string& path() const { return mPath; }

 private:
  const SafeSaveSteps& mSteps;
  std::string mPath;
  std::unique_ptr<SaveTarget> mTarget;
  std::unique_ptr<WorkingFile> mWork;  // goes before the target it names files in
  struct stat mSeen {};
  bool mExists = false;
  bool mCommitted = false;
};

// Commits the prepared saves in order, as long as each succeeds, once every
// one of them may be committed (mayCommit): with every file written whole
// beforehand and every name checked, only a failure to name one that could
// not be told in advance can part them.  On any failure the log says which
// file holds the new version and which is as it was, and the result is
// false.
bool CommitTogether(std::initializer_list<PreparedSave*> saves);

}  // namespace QrelFirewall
