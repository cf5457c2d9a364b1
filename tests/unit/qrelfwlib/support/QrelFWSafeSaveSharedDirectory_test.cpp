// Saves into a directory other users can reach: nobody may redirect a save
// with a planted link, nor stop or delay it with anything they can hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "qrelfwlib/support/AnotherUser.h"
#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/SafeSaveFixture.h"
#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture

// Plants links to victim at every name given, again and again, until told
// to stop: a user racing the saves for their working names.
class LinkPlanter {
 public:
  LinkPlanter(const fs::path& victim, std::vector<std::string> names)
      : mVictim(victim), mNames(std::move(names)), mThread([this] { run(); }) {}
  ~LinkPlanter() { stop(); }
  void stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }

 private:
  void run() {
    while (!mStop) {
      for (const auto& name : mNames) {
        ::unlink(name.c_str());
        ::symlink(mVictim.c_str(), name.c_str());
      }
    }
  }

  const fs::path mVictim;
  const std::vector<std::string> mNames;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

TEST_F(SafeSave, LinksPlantedAtGuessableNamesRedirectNoSave) {
  const fs::path victim = dir / "victim";
  spit(victim, "not to be written");
  spit(path, "version 0");
  const std::string p = path.string();
  // The plain working names, and any a planter could guess of the unique
  // ones: fixed suffixes, the process id, a counter.
  std::vector<std::string> guesses = {p + ".tmp",
                                      p + ".old.tmp",
                                      p + ".tmp.0",
                                      p + ".old.tmp.0",
                                      p + ".tmp.0000000000000000",
                                      p + ".old.tmp.0000000000000000",
                                      p + ".tmp." + std::to_string(::getpid()),
                                      p + ".old.tmp." + std::to_string(::getpid())};
  constexpr int kSaves = 400;
  int failed = 0;
  {
    LinkPlanter first(victim, guesses);
    LinkPlanter second(victim, std::vector<std::string>(guesses.rbegin(), guesses.rend()));
    for (int i = 1; i <= kSaves; ++i) {
      Content c{"version " + std::to_string(i)};
      if (!SafeSaveConfigFile(path.c_str(), &c, writeFile)) ++failed;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(slurp(victim), "not to be written");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(slurp(path), "version " + std::to_string(kSaves));
  EXPECT_FALSE(fs::is_symlink(old()));
  EXPECT_EQ(slurp(old()), "version " + std::to_string(kSaves - 1));
  EXPECT_EQ(mode(path), 0600u);
  // Only the planted links remain beside the two files.
  for (const auto& name : guesses) fs::remove(name);
  EXPECT_EQ(listing(dir), (std::set<std::string>{path.filename(), old().filename(), "victim"}));
}

// What another user holds while a save runs.
struct Hold {
  const char* what;
  bool directoryLock;
  bool targetLocks;  // flock and a read lock of a byte range
  bool backupLocks;
};

bool lockWhole(int fd, bool rangeToo) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  if (!rangeToo) return true;
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  return ::fcntl(fd, F_SETLK, &range) == 0;
}

// In a child of uid 65534: takes the holds, reports on ready, then waits to
// be killed.  The descriptors stay open with it.
[[noreturn]] void holdAsNobody(const Hold& hold, const fs::path& dir, const fs::path& target,
                               const fs::path& backup, int ready) {
  char answer = 'h';
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) answer = 'u';
  auto take = [&](const fs::path& name, int flags, bool rangeToo) {
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !lockWhole(fd, rangeToo)) answer = 'l';
  };
  if (answer == 'h' && hold.directoryLock) take(dir, O_RDONLY | O_DIRECTORY, false);
  if (answer == 'h' && hold.targetLocks) take(target, O_RDONLY, true);
  if (answer == 'h' && hold.backupLocks) take(backup, O_RDONLY, true);
  (void)!::write(ready, &answer, 1);
  for (;;) ::pause();
}

// Waits for pid; a save that has not ended after minutes is stuck, and is
// ended so the test fails instead of hanging.
bool endsWithin(pid_t pid, std::chrono::minutes guard, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

TEST_F(SafeSave, NothingAnotherUserHoldsStopsASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user (uid 65534)";
  const Hold holds[] = {
      {"a lock on the directory", true, false, false},
      {"locks on the target", false, true, false},
      {"locks on the backup", false, false, true},
      {"all of them", true, true, true},
  };
  // Readable by everyone, as configuration directories and files often are.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.what);
    clearDirectory();
    spit(path, "previous");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    spit(old(), "older");
    ASSERT_EQ(::chmod(old().c_str(), 0644), 0);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) holdAsNobody(hold, dir, path, old(), ready[1]);
    ::close(ready[1]);
    char answer = 0;
    const bool answered = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);

    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      Content c{"next"};
      ::_exit(SafeSaveConfigFile(path.c_str(), &c, writeFile) ? 0 : 1);
    }
    int status = 0;
    const bool ended = endsWithin(saver, std::chrono::minutes(2), status);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    ASSERT_TRUE(answered && answer == 'h') << "the other user could not hold it: " << answer;
    ASSERT_TRUE(ended) << "the save was still waiting after two minutes";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(path), "next");
    EXPECT_EQ(slurp(old()), "previous");
    EXPECT_EQ(listing(dir), targetAndBackup());
  }
}

// The text to write, and the directory the serialiser closes to its owner
// while it writes, as the owner of a directory may at any moment.
struct ClosedMeanwhile {
  std::string text;
  fs::path directory;
};

UtilStatus_t closeDirectoryWhileWriting(void* object, void* output) {
  const auto* c = static_cast<const ClosedMeanwhile*>(object);
  *static_cast<std::fstream*>(output) << c->text;
  return ::chmod(c->directory.c_str(), 0555) == 0 ? UTIL_STATUS_SUCCESS : 0;
}

TEST_F(SafeSave, ANameTheSaveCannotRemoveIsLogged) {
  if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root, to act as another user (uid 65534)";
  static const std::regex leftOver(
      "\\[WARN\\] failed to remove temporary file (.*\\.tmp\\.[0-9a-f]{16}): "
      "Permission denied\n");
  for (const FileSystemPlan& plan : {kFileSystems[0], kNoSwapNoUnnamed}) {
    SCOPED_TRACE(plan.what);
    clearDirectory();
    spit(path, "previous");
    spit(old(), "older");
    // The other user's own directory, where the target is not theirs.
    ASSERT_EQ(::chown(dir.c_str(), kAnotherUser, kAnotherUser), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ScopedFileSystem fileSystem(plan);
    const AnotherUsersRun run = runAsAnotherUser([&] {
      ClosedMeanwhile c{"next", dir};
      return SafeSaveConfigFileWith(fakeSteps(), path.c_str(), &c, closeDirectoryWhileWriting);
    });
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_TRUE(run.ran);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(slurp(path), "previous");
    EXPECT_EQ(slurp(old()), "older");
    std::smatch found;
    if (plan.unnamedFiles) {
      // Never named, so nothing is left.
      EXPECT_FALSE(std::regex_search(run.log, found, leftOver)) << run.log;
      EXPECT_EQ(listing(dir), targetAndBackup());
    } else {
      // What is left is exactly what the log names.
      ASSERT_TRUE(std::regex_search(run.log, found, leftOver)) << run.log;
      const fs::path named = found[1].str();
      EXPECT_EQ(named.parent_path(), dir);
      EXPECT_EQ(listing(dir),
                (std::set<std::string>{path.filename(), old().filename(), named.filename()}));
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
