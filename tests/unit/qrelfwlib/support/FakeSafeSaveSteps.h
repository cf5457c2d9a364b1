// Steps of a save as a file system that lacks some of them would take them,
// or with one of them failing: the system's own steps otherwise.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/QrelFWSafeSaveSteps.h"

namespace QrelFirewall::testing {

// What the file system can do, and which step fails with EIO.
struct FileSystemPlan {
  const char* what;
  bool unnamedFiles = true;
  bool swapsNames = true;
  bool linksUnnamedFiles = true;
  bool hardLinks = true;
};

// Which step fails: with EACCES (making the file), ENOSPC (writing it: a
// full disk) or EIO (the others).  ReplacedWhileLinking fails nothing: a
// new file takes the linked name just before the link is made, as another
// writer may put one there at any moment.
enum class FailingStep {
  None,
  OpenUnnamed,
  CreateNamed,
  Write,
  SyncFile,
  Exchange,
  RenameToTarget,
  RenameToBackup,
  SyncDirectory,
  ReplacedWhileLinking
};

struct FakeState {
  FileSystemPlan plan{"the system's own"};
  FailingStep failing = FailingStep::None;
  // Where set, a failing exchange or rename fails only when its target's
  // name ends so.
  std::string failingTarget;
};

inline FakeState& fakeState() {
  static FakeState state;
  return state;
}

inline int failWith(int error) {
  errno = error;
  return -1;
}

inline bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline bool failsFor(FailingStep step, const std::string& name) {
  const FakeState& state = fakeState();
  return state.failing == step &&
         (state.failingTarget.empty() || endsWith(name, state.failingTarget));
}

// Puts a new empty file at name in directory.
inline void replaceWithNewFile(int directory, const char* name) {
  const std::string fresh = std::string(name) + ".new";
  const int fd = ::openat(directory, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  ::renameat(directory, fresh.c_str(), directory, name);
}

inline bool isDirectory(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The steps, taking fakeState() as it is when each runs.
inline const SafeSaveSteps& fakeSteps() {
  static const SafeSaveSteps steps{
      [](int directory) {
        if (fakeState().failing == FailingStep::OpenUnnamed) return failWith(EACCES);
        if (!fakeState().plan.unnamedFiles) return failWith(EOPNOTSUPP);
        return SystemSafeSaveSteps().openUnnamed(directory);
      },
      [](int directory, const char* name) {
        if (fakeState().failing == FailingStep::CreateNamed) return failWith(EACCES);
        return SystemSafeSaveSteps().createNamed(directory, name);
      },
      [](int fd, int directory, const char* name) {
        if (!fakeState().plan.linksUnnamedFiles) return failWith(ENOENT);
        return SystemSafeSaveSteps().nameUnnamed(fd, directory, name);
      },
      [](int directory, const char* from, const char* to) {
        if (!fakeState().plan.hardLinks) return failWith(EPERM);
        if (fakeState().failing == FailingStep::ReplacedWhileLinking)
          replaceWithNewFile(directory, from);
        return SystemSafeSaveSteps().link(directory, from, to);
      },
      [](int directory, const char* first, const char* second) {
        if (!fakeState().plan.swapsNames) return failWith(EINVAL);
        if (failsFor(FailingStep::Exchange, second)) return failWith(EIO);
        return SystemSafeSaveSteps().exchange(directory, first, second);
      },
      [](int directory, const char* from, const char* to) {
        const bool toBackup = endsWith(to, ".old");
        if (failsFor(toBackup ? FailingStep::RenameToBackup : FailingStep::RenameToTarget, to))
          return failWith(EIO);
        return SystemSafeSaveSteps().rename(directory, from, to);
      },
      [](int fd, const void* data, size_t size) -> ssize_t {
        if (fakeState().failing == FailingStep::Write) return failWith(ENOSPC);
        return SystemSafeSaveSteps().write(fd, data, size);
      },
      [](int fd) {
        const FailingStep step =
            isDirectory(fd) ? FailingStep::SyncDirectory : FailingStep::SyncFile;
        if (fakeState().failing == step) return failWith(EIO);
        return SystemSafeSaveSteps().sync(fd);
      },
  };
  return steps;
}

// Sets the plan and the failing step for one scope.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(const FileSystemPlan& plan, FailingStep failing = FailingStep::None,
                            const std::string& failingTarget = "") {
    fakeState() = FakeState{plan, failing, failingTarget};
  }
  ~ScopedFileSystem() { fakeState() = FakeState{}; }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
};

// The ways a save can go: where names can be swapped and unnamed files
// made (the usual case), and where some of that is missing.
inline const FileSystemPlan kFileSystems[] = {
    {"unnamed file, names swapped"},
    {"named working file, backup staged", false, false},
    {"unnamed file, backup staged", true, false},
    {"unnamed file that cannot be linked", true, true, false},
};
inline const FileSystemPlan kNoSwapNoUnnamed = kFileSystems[1];

}  // namespace QrelFirewall::testing
