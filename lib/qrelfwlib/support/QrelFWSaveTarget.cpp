/*
 * Splits a target path into directory and name, derives working and backup names that fit the
 * directory's limit, and tells whether sticky-directory rules bar a replacement. openDirectory
 * must succeed before removeMade or othersHoldTheName, which both use the held descriptor.
 */
#include "support/QrelFWSaveTarget.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "support/QrelFWUniqueName.h"

namespace QrelFirewall {

namespace {

constexpr long kUsualNameMax = 255;

// Whether this process may remove other users' names from sticky
// directories; asked of the kernel, which has no library call for it.
bool mayActForOtherOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  // Capabilities are spread over 32-bit words: CAP_FOWNER is 3, so this tests mask 0x8 in word 0.
  const uint32_t bit = 1u << (CAP_FOWNER % 32);
  return (data[CAP_FOWNER / 32].effective & bit) != 0;
}

}  // namespace

SaveTarget::SaveTarget(const char* path) : mPath(path) {
  const size_t slash = mPath.find_last_of('/');
  // The slash stays with the directory: "/etc/a.conf" gives "/etc/" and "a.conf", while a bare
  // "a.conf" gives an empty directory part.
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
  // With a limit of 255, a name of 251 bytes still gets its backup name; one of 252 gets the empty
  // string.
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

void SaveTarget::removeMade(const std::string& name) const {
  RemoveMadeName(directory(), name, mDirectoryPart);
}

bool SaveTarget::othersHoldTheName(const struct stat& seen) const {
  struct stat folder {};
  if (::fstat(directory(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
  const uid_t us = ::geteuid();
  // In a sticky directory, owning either the directory or the entry is enough to rename or remove
  // it.
  if (folder.st_uid == us || seen.st_uid == us) return false;
  return !mayActForOtherOwners();
}

}  // namespace QrelFirewall
