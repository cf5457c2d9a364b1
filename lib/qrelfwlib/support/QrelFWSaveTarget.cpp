#include "support/QrelFWSaveTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

namespace {

constexpr long kUsualNameMax = 255;

}  // namespace

SaveTarget::SaveTarget(const char* path) : mPath(path) {
  const size_t slash = mPath.find_last_of('/');
  mDirectoryPart = slash == std::string::npos ? "" : mPath.substr(0, slash + 1);
  mName = mPath.substr(mDirectoryPart.size());
  // Until the directory tells its own limit, the usual one.
  limitNames(kUsualNameMax);
}

void SaveTarget::limitNames(long nameMax) {
  mNameMax = nameMax;
  mWorkPrefix = WorkingPrefix(mName, ".tmp.", mNameMax);
  mStagePrefix = WorkingPrefix(mName, ".old.tmp.", mNameMax);
  const std::string backup = mName + ".old";
  mBackupName = static_cast<long>(backup.size()) <= mNameMax ? backup : "";
}

bool SaveTarget::openDirectory() {
  const std::string directory = mDirectoryPart.empty() ? "." : mDirectoryPart;
  mDirectory.reset(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (mDirectory.get() < 0) return false;
  const long limit = ::fpathconf(mDirectory.get(), _PC_NAME_MAX);
  limitNames(limit > 0 ? limit : kUsualNameMax);
  return true;
}

}  // namespace QrelFirewall
