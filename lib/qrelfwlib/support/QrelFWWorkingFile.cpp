/*
 * Makes the new file, fills it through a serialiser callback, syncs it to disk and then gives it a
 * name. The calls build on each other: create() opens the descriptor that write() fills, and the
 * naming calls link or copy what was written. mName ties the steps together, since it is empty
 * while the file has no working name and otherwise tells the destructor what to remove.
 */
#include "support/QrelFWWorkingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "support/QrelFWDescriptorOutputBuffer.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWSafeSaveBackup.h"
#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

// Both are kept as references, so they must outlive this object.
WorkingFile::WorkingFile(const SaveTarget& target, const SafeSaveSteps& steps)
    : mTarget(target), mSteps(steps) {}

namespace {

// Why the serialiser gave up: the stream's reason where writing failed.
std::string serialiserFailureCause(const std::ios& stream, const DescriptorOutputBuffer& buffer) {
  if (buffer.failed() || stream.bad()) return StreamFailureCause(stream);
  return "the content could not be serialised";
}

}  // namespace

// A file still unnamed needs no removal: it vanishes once its descriptor closes.
WorkingFile::~WorkingFile() {
  if (hasName()) mTarget.removeMade(mName);
}

std::string WorkingFile::shown() const {
  return hasName() ? mTarget.shown(mName) : "in " + mTarget.shownDirectory();
}

bool WorkingFile::create() {
  mFd.reset(mSteps.openUnnamed(mTarget.directory()));
  // Only an error that means unnamed files are unsupported leads to a named one; other errors are
  // reported as they are.
  if (mFd.get() < 0 && StepUnsupported(errno)) {
    MakeUniqueName(mTarget.workPrefix(), mName, [&](const std::string& candidate) {
      mFd.reset(mSteps.createNamed(mTarget.directory(), candidate.c_str()));
      return mFd.get() >= 0;
    });
    // No file was made under the last name tried, so the destructor must not remove it.
    if (mFd.get() < 0) mName.clear();
  }
  if (mFd.get() < 0) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] failed to open temporary file %s: %s\n", shown().c_str(),
        std::strerror(error));
    return false;
  }
  // The creation mode passed through the umask; this is the one meant.
  ::fchmod(mFd.get(), 0600);
  return true;
}

bool WorkingFile::write(void* object, util_serialize_callback_t callback) {
  {
    DescriptorOutputBuffer buffer(mFd.get(), mSteps.write);
    std::fstream stream;
    // std::fstream's own rdbuf() takes no argument and hides the base class's setter; the cast
    // reaches it.
    static_cast<std::ios&>(stream).rdbuf(&buffer);
    if (callback(object, &stream) != UTIL_STATUS_SUCCESS) {
      Log(LOG_WARNING, "[WARN] failed to write temporary file %s: %s\n", shown().c_str(),
          serialiserFailureCause(stream, buffer).c_str());
      return false;
    }
    // Buffered data goes out here: a full disk may show up only now.
    stream.flush();
    if (stream.fail() || buffer.failed()) {
      Log(LOG_WARNING, "[WARN] failed to close temporary file %s: %s\n", shown().c_str(),
          StreamFailureCause(stream).c_str());
      return false;
    }
  }
  // Runs after the flush, since sync covers only what has already reached the descriptor.
  if (mSteps.sync(mFd.get()) != 0) {
    const int error = errno;
    Log(LOG_WARNING, "[WARN] failed to close temporary file %s: %s\n", shown().c_str(),
        std::strerror(error));
    return false;
  }
  return true;
}

// mName stays empty on success, so the destructor leaves the newly named target alone.
bool WorkingFile::nameAsTarget() {
  return mSteps.nameUnnamed(mFd.get(), mTarget.directory(), mTarget.name().c_str()) == 0;
}

bool WorkingFile::nameUniquely() {
  if (hasName()) return true;
  if (MakeUniqueName(mTarget.workPrefix(), mName, [&](const std::string& candidate) {
        return mSteps.nameUnnamed(mFd.get(), mTarget.directory(), candidate.c_str()) == 0;
      }))
    return true;
  // Where the unnamed file cannot be linked (no /proc, no right to link by
  // descriptor), its content goes to a named file.
  mName.clear();
  std::string copy;
  // Writing left the offset at the end of the file; without the rewind the copy would start there
  // and miss the content. mFd still refers to the unnamed original afterwards, not to the copy.
  if (::lseek(mFd.get(), 0, SEEK_SET) == 0 &&
      CopyToUniqueFile(mFd.get(), mTarget.directory(), mTarget.workPrefix(), UINT64_MAX, copy,
                       mTarget.shown(""))) {
    mName = copy;
    return true;
  }
  const int error = errno;
  Log(LOG_WARNING, "[WARN] failed to open temporary file %s: %s\n", shown().c_str(),
      std::strerror(error));
  return false;
}

}  // namespace QrelFirewall
