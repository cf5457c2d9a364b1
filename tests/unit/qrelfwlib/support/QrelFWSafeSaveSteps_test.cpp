// Every way a save can go, on file systems that can swap names and make
// unnamed files and on those that cannot: what stood at the target's name
// is kept as it was, a failure at any step leaves the target and its backup
// as they were, and names of any length save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "qrelfwlib/support/AnotherUser.h"
#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/support/SafeSaveFixture.h"
#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture and fake steps

// Describes the name itself, not what a link there leads to. For a missing name the result stays
// all zeros, so it means something only where the name is known to exist.
struct stat lstatOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

// Saves through the fake steps, so the ScopedFileSystem alive at the call decides which plan is in
// force and which step fails.
bool save(const fs::path& p, Content c) {
  return SafeSaveConfigFileWith(fakeSteps(), p.c_str(), &c, writeFile);
}

// Runs each kind of target under each plan and compares the backup with what was recorded before
// the save. Equal inode and device numbers prove that the old thing was moved or linked, not
// copied.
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
      // The text is relative and resolves from dir. It leads to the same place from the backup's
      // name, as that is in dir too. For a regular file or a first save it goes unused.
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
      // A hard link made by following the symbolic link would raise this count from 1 to 2, even
      // with the secret's text untouched.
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
        // Type and permissions together: a 0644 file stays 0644 as the backup although the new
        // target is 0600, and a link stays a link.
        EXPECT_EQ(backup.st_mode, before.st_mode);
        EXPECT_EQ(backup.st_nlink, 1u);
        if (kind.linkedName != nullptr) {
          ASSERT_TRUE(fs::is_symlink(old()));
          EXPECT_EQ(fs::read_symlink(old()), linkText);
        }
        EXPECT_EQ(listing(dir), targetAndBackup());
      } else {
        // symlink_status looks at the link itself, so even a dangling link left at the backup's
        // name would be found.
        EXPECT_FALSE(fs::exists(fs::symlink_status(old())));
        EXPECT_EQ(listing(dir), std::set<std::string>{path.filename()});
      }
      // Nothing to back up on a first save is no cause for a warning.
      for (const std::string& line : log.lines()) ADD_FAILURE() << line;
    }
  }
  fs::remove_all(privateDir);
}

// Makes one step fail per round and expects the directory to look as before, with a log line that
// names the stage. Afterwards, for each plan, it fails the move of the backup, the one case here
// where the save still returns true.
TEST_F(SafeSave, AFailedStepLeavesTargetAndBackupAsTheyWere) {
  struct Failure {
    const char* what;
    // None means that something other than a fake step causes the failure: the serialiser, or the
    // sticky directory.
    FailingStep step;  // for a plan that makes unnamed files, and for one that does not
    FailingStep stepWithoutUnnamed;
    bool failingSerialiser;
    const char* logged;  // the log line's start
    // Saved by another user in a sticky directory, over a file that is not
    // theirs but that they may write: the replace cannot succeed.
    bool byAnotherUserInStickyDirectory = false;
  };
  const Failure failures[] = {
      {"making the working file", FailingStep::OpenUnnamed, FailingStep::CreateNamed, false,
       "[WARN] failed to open temporary file "},
      {"writing", FailingStep::None, FailingStep::None, true,
       "[WARN] failed to write temporary file "},
      {"writing to a full disk", FailingStep::Write, FailingStep::Write, false,
       "[WARN] failed to close temporary file "},
      {"flushing the file to disk", FailingStep::SyncFile, FailingStep::SyncFile, false,
       "[WARN] failed to close temporary file "},
      {"putting the new file in place", FailingStep::Exchange, FailingStep::RenameToTarget, false,
       "[WARN] failed to rename temporary file "},
      {"replacing another user's file in a sticky directory", FailingStep::None, FailingStep::None,
       false, "[WARN] failed to rename temporary file ", true},
  };
  for (const FileSystemPlan& plan : kFileSystems) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(plan.what) + ", failing at " + failure.what);
      // Skips this row alone; GTEST_SKIP would leave the whole test and lose the remaining checks.
      if (failure.byAnotherUserInStickyDirectory && !canActAsAnotherUser()) {
        std::cout << "skipped without root: " << failure.what << "\n";
        continue;
      }
      clearDirectory();
      spit(path, "precious");
      spit(old(), "older");
      // Writable by the other user, whose own the directory is not.
      const unsigned targetMode = failure.byAnotherUserInStickyDirectory ? 0666 : 0644;
      ASSERT_EQ(::chmod(path.c_str(), targetMode), 0);
      // In a sticky directory (01777) another user may create a working file but may not rename
      // over a file owned by someone else, whatever the 0666 on that file allows.
      ASSERT_EQ(::chmod(dir.c_str(), failure.byAnotherUserInStickyDirectory ? 01777 : 0700), 0);
      const struct stat before = lstatOf(path);
      // Picks the step this plan really takes. Putting the new file in place is listed as Exchange
      // for plans with unnamed files; if such a plan cannot swap names, it becomes RenameToTarget,
      // since a fault set on a step that is not taken would not stop the save.
      FailingStep step = plan.unnamedFiles ? failure.step : failure.stepWithoutUnnamed;
      if (step == FailingStep::Exchange && !plan.swapsNames) step = FailingStep::RenameToTarget;
      ScopedFileSystem fileSystem(plan, step);
      LogCapture log;

      std::string logged;
      if (failure.byAnotherUserInStickyDirectory) {
        const AnotherUsersRun run = runAsAnotherUser([&] { return save(path, {"next"}); });
        ASSERT_TRUE(run.ran);
        EXPECT_FALSE(run.result);
        logged = run.log;
      } else {
        EXPECT_FALSE(save(path, {"next", failure.failingSerialiser}));
        for (const std::string& line : log.lines()) logged += line;
      }
      EXPECT_EQ(slurp(path), "precious");
      EXPECT_EQ(lstatOf(path).st_ino, before.st_ino);
      EXPECT_EQ(lstatOf(path).st_nlink, 1u);  // no second name for it anywhere
      EXPECT_EQ(mode(path), targetMode);
      EXPECT_EQ(slurp(old()), "older");
      EXPECT_EQ(listing(dir), targetAndBackup());  // no working file left
      EXPECT_NE(logged.find(failure.logged), std::string::npos) << failure.logged;
      if (step == FailingStep::OpenUnnamed || step == FailingStep::CreateNamed) {
        EXPECT_NE(logged.find(std::string(": ") + std::strerror(EACCES)), std::string::npos);
      }
      if (failure.byAnotherUserInStickyDirectory) {
        // The refusal comes from the sticky directory itself, and the line must give the target's
        // path and the system's reason.
        EXPECT_NE(logged.find(" to " + path.string() + ": " + std::strerror(EPERM) + "\n"),
                  std::string::npos)
            << logged;
      }
    }
    // The sticky row leaves the directory at 01777, so the owner-only mode has to be restored
    // before the part below.
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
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

// Saves twice under each name, as the second save is the first to need a backup. The backup's name
// may be too long to exist, and then the save must still succeed, with a warning.
TEST_F(SafeSave, ANameOfAnyLengthSaves) {
  const long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 0);
  // The lengths sit around the limits for a 255-byte maximum. Adding .old takes 4 bytes: 251 gives
  // 255 and 252 gives 256. Adding .tmp. and 16 hex digits takes 21: 234 fits and 235 does not.
  // Adding .old.tmp. and 16 digits takes 25, so 231 is the first length past that limit.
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
      // Nothing stood at the name yet, so even a name too long to back up gives no warning here.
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

// A serialiser that gives up without writing: no system error to tell.
UtilStatus_t writeFailing(void*, void*) {
  return 0;
}

// The log with each working name's random suffix shown as <hex>.
std::vector<std::string> withSuffixesHidden(const std::vector<std::string>& lines) {
  // The pattern also matches inside .old.tmp. names, so it serves both sorts of working name. A
  // suffix with fewer digits stays visible and fails to match the wanted line.
  static const std::regex suffix("\\.tmp\\.[0-9a-f]{16}");
  std::vector<std::string> hidden;
  for (const std::string& line : lines)
    hidden.push_back(std::regex_replace(line, suffix, ".tmp.<hex>"));
  return hidden;
}

// Compares complete log lines, one expected line per row. An unnamed file has no path to give, so
// those messages name its directory; a file made under a name is reported by that name, with the
// suffix hidden.
TEST_F(SafeSave, EveryFailedStepLogsItsCauseAndNamesOnlyWhatExists) {
  const FileSystemPlan& unnamed = kFileSystems[0];
  const FileSystemPlan& named = kNoSwapNoUnnamed;
  const std::string d = dir.string() + "/";
  const std::string p = path.string();
  // Text past the buffer reaches the full disk while the serialiser runs, giving a failed write.
  // The four bytes of "next" stay buffered until the flush, so the same fault is then reported as
  // a failed close.
  const std::string large(200000, 'l');  // more than the stream buffers
  struct Row {
    const char* what;
    const FileSystemPlan& plan;
    FailingStep step;
    std::string text;
    util_serialize_callback_t serialiser;
    bool targetIsALink;
    fs::path target;
    // True for the rows where the new content is in place and only the backup or the directory
    // sync failed.
    bool saved;
    std::string line;  // <hex>: a working name's suffix
  };
  const Row rows[] = {
      {"a missing directory", unnamed, FailingStep::None, "next", writeFile, false,
       dir / "nodir" / "x.dat", false,
       "[WARN] failed to open temporary file in " + d + "nodir/: No such file or directory\n"},
      {"making an unnamed file", unnamed, FailingStep::OpenUnnamed, "next", writeFile, false, path,
       false, "[WARN] failed to open temporary file in " + d + ": Permission denied\n"},
      {"making a named file", named, FailingStep::CreateNamed, "next", writeFile, false, path,
       false, "[WARN] failed to open temporary file in " + d + ": Permission denied\n"},
      {"a serialiser that gives up", unnamed, FailingStep::None, "next", writeFailing, false, path,
       false,
       "[WARN] failed to write temporary file in " + d + ": the content could not be serialised\n"},
      {"writing an unnamed file to a full disk", unnamed, FailingStep::Write, large, writeChecked,
       false, path, false,
       "[WARN] failed to write temporary file in " + d + ": No space left on device\n"},
      {"writing a named file to a full disk", named, FailingStep::Write, large, writeChecked, false,
       path, false,
       "[WARN] failed to write temporary file " + p + ".tmp.<hex>: No space left on device\n"},
      {"flushing to a full disk", unnamed, FailingStep::Write, "next", writeChecked, false, path,
       false, "[WARN] failed to close temporary file in " + d + ": No space left on device\n"},
      {"syncing an unnamed file", unnamed, FailingStep::SyncFile, "next", writeFile, false, path,
       false, "[WARN] failed to close temporary file in " + d + ": Input/output error\n"},
      {"syncing a named file", named, FailingStep::SyncFile, "next", writeFile, false, path, false,
       "[WARN] failed to close temporary file " + p + ".tmp.<hex>: Input/output error\n"},
      {"swapping the names", unnamed, FailingStep::Exchange, "next", writeFile, false, path, false,
       "[WARN] failed to rename temporary file " + p + ".tmp.<hex> to " + p +
           ": Input/output error\n"},
      {"renaming over the target", named, FailingStep::RenameToTarget, "next", writeFile, false,
       path, false,
       "[WARN] failed to rename temporary file " + p + ".tmp.<hex> to " + p +
           ": Input/output error\n"},
      {"moving the swapped backup", unnamed, FailingStep::RenameToBackup, "next", writeFile, false,
       path, true,
       "[WARN] backup of config file " + p + " not kept: failed to rename " + p + ".tmp.<hex> to " +
           p + ".old: Input/output error\n"},
      {"moving the staged backup", named, FailingStep::RenameToBackup, "next", writeFile, false,
       path, true,
       "[WARN] backup of config file " + p + " not kept: failed to rename " + p +
           ".old.tmp.<hex> to " + p + ".old: Input/output error\n"},
      {"copying a link where none can be linked", named, FailingStep::None, "next", writeFile, true,
       path, true,
       "[WARN] backup of config file " + p +
           " not kept: failed to link it: Operation not permitted, failed to copy it: only a "
           "regular file is copied\n"},
      {"the target replaced as its backup is linked", named, FailingStep::ReplacedWhileLinking,
       "next", writeFile, false, path, true,
       "[WARN] backup of config file " + p + " not kept: it was replaced meanwhile\n"},
      {"syncing the directory", unnamed, FailingStep::SyncDirectory, "next", writeFile, false, path,
       true, "[WARN] failed to sync the directory of config file " + p + ": Input/output error\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clearDirectory();
    if (row.targetIsALink) {
      fs::create_symlink("elsewhere", path);
    } else {
      spit(path, "precious");
    }
    spit(old(), "older");
    // A copy, because the link row turns hard links off and the plans are shared with the other
    // rows.
    FileSystemPlan plan = row.plan;
    // Without hard links the save falls back to copying, which refuses a link; that is how both
    // causes end up in one line.
    if (row.targetIsALink) plan.hardLinks = false;
    ScopedFileSystem fileSystem(plan, row.step);
    LogCapture log;
    Content content{row.text};
    EXPECT_EQ(SafeSaveConfigFileWith(fakeSteps(), row.target.c_str(), &content, row.serialiser),
              row.saved);
    const std::vector<std::string> lines = withSuffixesHidden(log.lines());
    // Other lines may be logged as well; the wanted one must match in full, newline included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end())
        << "wanted: " << row.line << "logged:\n"
        << ::testing::PrintToString(lines);
    // Holds for failed and successful saves alike: the target and the backup remain, and no
    // working name does.
    EXPECT_EQ(listing(dir), targetAndBackup());
  }
}

}  // namespace
}  // namespace QrelFirewall
