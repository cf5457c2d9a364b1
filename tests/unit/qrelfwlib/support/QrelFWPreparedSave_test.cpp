// Files saved together: each is written whole and every name checked
// before any is named, so a failure writing one, or a name that would
// refuse its file, leaves all as they were, and a failure naming one is
// logged with which file holds which version.
#include "support/QrelFWPreparedSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "qrelfwlib/support/AnotherUser.h"
#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/support/SafeSaveFixture.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture and fake steps

TEST_F(SafeSave, FilesSavedTogetherAreWrittenWholeBeforeAnyIsNamed) {
  const fs::path first = dir / "sets.dat";
  const fs::path second = dir / "profiles.dat";
  const std::string was = first.string() + " is as it was, " + second.string() + " is as it was";
  const std::string parted =
      first.string() + " holds the new version, " + second.string() + " is as it was";
  // Whose files they are: the saving user's own, or in a sticky directory
  // with one of them another user's, which that user may write but we may
  // not replace.
  enum class Owners { Ours, OthersFirst, OthersSecond };
  struct Row {
    const char* what;
    FailingStep step;  // while the second is written, or while they are named
    bool whileWriting;
    const char* failingTarget;
    bool saved;
    bool firstReplaced;
    std::string held;  // the "files saved together" line's list; empty: no line
    Owners owners = Owners::Ours;
    bool directoryAtSecondOnceWritten = false;
    std::string refusal = "";  // a line logged before anything is named
  };
  const std::string notOurs = ": " + std::string(std::strerror(EPERM)) + "\n";
  const Row rows[] = {
      {"nothing fails", FailingStep::None, false, "", true, true, ""},
      {"writing the second to a full disk", FailingStep::Write, true, "", false, false, ""},
      {"syncing the second", FailingStep::SyncFile, true, "", false, false, ""},
      {"naming the first", FailingStep::RenameToTarget, false, "sets.dat", false, false, was},
      {"naming the second", FailingStep::RenameToTarget, false, "profiles.dat", false, true,
       parted},
      {"a directory put at the second name once both are written", FailingStep::None, false, "",
       false, false, was, Owners::Ours, true,
       "[WARN] config file " + second.string() + " is not a regular file\n"},
      {"another user's first file", FailingStep::None, false, "", false, false, was,
       Owners::OthersFirst, false, " to " + first.string() + notOurs},
      {"another user's second file", FailingStep::None, false, "", false, false, was,
       Owners::OthersSecond, false, " to " + second.string() + notOurs},
  };
  for (const FileSystemPlan& plan : {kFileSystems[0], kNoSwapNoUnnamed}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(plan.what) + ", " + row.what);
      const bool asAnotherUser = row.owners != Owners::Ours;
      if (asAnotherUser && !canActAsAnotherUser()) {
        std::cout << "skipped without root: " << row.what << "\n";
        continue;
      }
      clearDirectory();
      spit(first, "sets 1");
      spit(second, "profiles 1");
      if (asAnotherUser) {
        // The saver is the other user; theirs is the file that is not
        // another user's.
        const fs::path theirs = row.owners == Owners::OthersFirst ? second : first;
        const fs::path others = row.owners == Owners::OthersFirst ? first : second;
        ASSERT_EQ(::chown(theirs.c_str(), kAnotherUser, kAnotherUser), 0);
        ASSERT_EQ(::chmod(others.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
      }
      const auto saveBoth = [&] {
        PreparedSave sets(fakeSteps());
        PreparedSave profiles(fakeSteps());
        Content newSets{"sets 2"};
        Content newProfiles{"profiles 2"};
        ScopedFileSystem fileSystem(plan);
        if (!sets.prepare(first.c_str(), &newSets, writeFile)) {
          ADD_FAILURE() << "the first was not written";
          return false;
        }
        FailingStep step = row.step;
        if (step == FailingStep::RenameToTarget && plan.swapsNames) step = FailingStep::Exchange;
        fakeState().failing = step;
        fakeState().failingTarget = row.failingTarget;
        // The first is whole but not named: it is dropped with the second.
        if (!profiles.prepare(second.c_str(), &newProfiles, writeFile)) return false;
        if (row.whileWriting) ADD_FAILURE() << "the second was written";
        if (row.directoryAtSecondOnceWritten) {
          fs::remove(second);
          fs::create_directory(second);
        }
        return CommitTogether({&sets, &profiles});
      };
      std::string logged;
      bool saved = false;
      if (asAnotherUser) {
        const AnotherUsersRun run = runAsAnotherUser(saveBoth);
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
        ASSERT_TRUE(run.ran);
        saved = run.result;
        logged = run.log;
      } else {
        LogCapture log;
        saved = saveBoth();
        for (const std::string& line : log.lines()) logged += line;
      }
      EXPECT_EQ(saved, row.saved);
      EXPECT_EQ(slurp(first), row.firstReplaced ? "sets 2" : "sets 1");
      if (!row.directoryAtSecondOnceWritten) {
        EXPECT_EQ(slurp(second), row.saved ? "profiles 2" : "profiles 1");
      }
      std::set<std::string> left{"sets.dat", "profiles.dat"};
      if (row.firstReplaced) left.insert("sets.dat.old");
      if (row.saved) left.insert("profiles.dat.old");
      EXPECT_EQ(listing(dir), left);
      if (row.held.empty()) {
        EXPECT_EQ(logged.find("files saved together"), std::string::npos) << logged;
      } else {
        EXPECT_NE(logged.find("[WARN] files saved together: " + row.held + "\n"), std::string::npos)
            << logged;
      }
      if (!row.refusal.empty()) {
        EXPECT_NE(logged.find(row.refusal), std::string::npos) << row.refusal << logged;
      }
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
