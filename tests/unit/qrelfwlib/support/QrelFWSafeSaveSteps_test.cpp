// Every way a save can go, on file systems that can swap names and make
// unnamed files and on those that cannot: what stood at the target's name
// is kept as it was, a failure at any step leaves the target and its backup
// as they were, and names of any length save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/support/SafeSaveFixture.h"
#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture and fake steps

struct stat lstatOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

bool save(const fs::path& p, Content c) {
  return SafeSaveConfigFileWith(fakeSteps(), p.c_str(), &c, writeFile);
}

TEST_F(SafeSave, EveryWayOfSavingKeepsWhatStoodAtTheNameItself) {
  // The link's target lies outside the directory, as another user's file.
  const fs::path privateDir = dir.parent_path() / (dir.filename().string() + ".private");
  const fs::path secret = privateDir / "secret";
  struct Kind {
    const char* what;
    bool exists;
    const char* linkedName;  // nullptr: a regular file
  };
  const Kind kinds[] = {
      {"a regular file", true, nullptr},
      {"a link to another file", true, "secret"},
      {"a dangling link", true, "none"},
      {"nothing (a first save)", false, nullptr},
  };
  for (const FileSystemPlan& plan : kFileSystems) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(plan.what) + ", " + kind.what);
      clearDirectory();
      fs::remove_all(privateDir);
      fs::create_directory(privateDir);
      spit(secret, "secret");
      const fs::path linkText =
          fs::path("..") / privateDir.filename() / (kind.linkedName ? kind.linkedName : "");
      if (kind.exists && kind.linkedName == nullptr) {
        spit(path, "previous");
        ::chmod(path.c_str(), 0644);
      } else if (kind.exists) {
        fs::create_symlink(linkText, path);
      }
      const struct stat before = lstatOf(path);
      const struct stat secretBefore = lstatOf(secret);
      ScopedFileSystem fileSystem(plan);
      LogCapture log;

      ASSERT_TRUE(save(path, {"next"}));
      EXPECT_EQ(slurp(secret), "secret");
      EXPECT_EQ(lstatOf(secret).st_nlink, secretBefore.st_nlink);
      EXPECT_TRUE(S_ISREG(lstatOf(path).st_mode));
      EXPECT_EQ(slurp(path), "next");
      EXPECT_EQ(mode(path), 0600u);
      EXPECT_EQ(lstatOf(path).st_nlink, 1u);
      if (kind.exists) {
        // The very thing that stood there: the file, or the link itself.
        const struct stat backup = lstatOf(old());
        EXPECT_EQ(backup.st_ino, before.st_ino);
        EXPECT_EQ(backup.st_dev, before.st_dev);
        EXPECT_EQ(backup.st_mode, before.st_mode);
        EXPECT_EQ(backup.st_nlink, 1u);
        if (kind.linkedName != nullptr) {
          ASSERT_TRUE(fs::is_symlink(old()));
          EXPECT_EQ(fs::read_symlink(old()), linkText);
        }
        EXPECT_EQ(listing(dir), targetAndBackup());
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(old())));
        EXPECT_EQ(listing(dir), std::set<std::string>{path.filename()});
      }
      // Nothing to back up on a first save is no cause for a warning.
      for (const std::string& line : log.lines()) ADD_FAILURE() << line;
    }
  }
  fs::remove_all(privateDir);
}

TEST_F(SafeSave, AFailedStepLeavesTargetAndBackupAsTheyWere) {
  struct Failure {
    const char* what;
    FailingStep step;  // for a plan that makes unnamed files, and for one that does not
    FailingStep stepWithoutUnnamed;
    bool failingSerialiser;
    const char* logged;  // the log line's start
  };
  const Failure failures[] = {
      {"making the working file", FailingStep::OpenUnnamed, FailingStep::CreateNamed, false,
       "[WARN] failed to open temporary file "},
      {"writing", FailingStep::None, FailingStep::None, true,
       "[WARN] failed to write temporary file "},
      {"putting the new file in place", FailingStep::Exchange, FailingStep::RenameToTarget, false,
       "[WARN] failed to rename temporary file "},
  };
  for (const FileSystemPlan& plan : kFileSystems) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(plan.what) + ", failing at " + failure.what);
      clearDirectory();
      spit(path, "precious");
      ::chmod(path.c_str(), 0644);
      spit(old(), "older");
      const struct stat before = lstatOf(path);
      FailingStep step = plan.unnamedFiles ? failure.step : failure.stepWithoutUnnamed;
      if (step == FailingStep::Exchange && !plan.swapsNames) step = FailingStep::RenameToTarget;
      ScopedFileSystem fileSystem(plan, step);
      LogCapture log;

      EXPECT_FALSE(save(path, {"next", failure.failingSerialiser}));
      EXPECT_EQ(slurp(path), "precious");
      EXPECT_EQ(lstatOf(path).st_ino, before.st_ino);
      EXPECT_EQ(mode(path), 0644u);
      EXPECT_EQ(slurp(old()), "older");
      EXPECT_EQ(listing(dir), targetAndBackup());  // no working file left
      EXPECT_TRUE(log.contains(failure.logged)) << failure.logged;
      if (step == FailingStep::OpenUnnamed || step == FailingStep::CreateNamed) {
        EXPECT_TRUE(log.contains(std::string(": ") + std::strerror(EACCES)));
      }
    }
    // Moving the backup comes last: the save has succeeded, the log says
    // the backup was not kept, and the previous backup stays.
    SCOPED_TRACE(std::string(plan.what) + ", failing at moving the backup");
    clearDirectory();
    spit(path, "precious");
    spit(old(), "older");
    ScopedFileSystem fileSystem(plan, FailingStep::RenameToBackup);
    LogCapture log;
    EXPECT_TRUE(save(path, {"next"}));
    EXPECT_EQ(slurp(path), "next");
    EXPECT_EQ(slurp(old()), "older");
    EXPECT_EQ(listing(dir), targetAndBackup());
    EXPECT_TRUE(log.contains("[WARN] backup of config file " + path.string() + " not kept: "));
  }
}

TEST_F(SafeSave, ANameOfAnyLengthSaves) {
  const long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 0);
  const size_t lengths[] = {1, 200, 231, 234, 235, 251, 252, 255};
  for (const FileSystemPlan& plan : {kFileSystems[0], kNoSwapNoUnnamed}) {
    for (size_t length : lengths) {
      if (static_cast<long>(length) > nameMax) continue;
      SCOPED_TRACE(std::string(plan.what) + ", a name of " + std::to_string(length) + " bytes");
      clearDirectory();
      const std::string name(length, 'n');
      const fs::path target = dir / name;
      const fs::path backup = dir / (name + ".old");
      const bool backupFits = static_cast<long>(length + 4) <= nameMax;
      ScopedFileSystem fileSystem(plan);
      LogCapture log;

      ASSERT_TRUE(save(target, {"first"}));
      EXPECT_TRUE(log.lines().empty());
      ASSERT_TRUE(save(target, {"second"}));
      EXPECT_EQ(slurp(target), "second");
      if (backupFits) {
        EXPECT_EQ(slurp(backup), "first");
        EXPECT_EQ(listing(dir), (std::set<std::string>{name, name + ".old"}));
        EXPECT_TRUE(log.lines().empty());
      } else {
        EXPECT_EQ(listing(dir), std::set<std::string>{name});
        EXPECT_TRUE(log.contains("[WARN] backup of config file " + target.string() +
                                 " not kept: " + name + ".old would be longer than the " +
                                 std::to_string(nameMax) + " bytes"));
      }
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
