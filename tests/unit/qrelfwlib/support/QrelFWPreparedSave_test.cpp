// Files saved together: each is written whole before any is named, so a
// failure writing one leaves all as they were, and a failure naming one is
// logged with which file holds which version.
#include "support/QrelFWPreparedSave.h"

#include <gtest/gtest.h>

#include <string>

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
  struct Row {
    const char* what;
    FailingStep step;  // while the second is written, or while they are named
    bool whileWriting;
    const char* failingTarget;
    bool saved;
    bool firstReplaced;
    std::string held;  // the "files saved together" line's list; empty: no line
  };
  const Row rows[] = {
      {"nothing fails", FailingStep::None, false, "", true, true, ""},
      {"writing the second to a full disk", FailingStep::Write, true, "", false, false, ""},
      {"syncing the second", FailingStep::SyncFile, true, "", false, false, ""},
      {"naming the first", FailingStep::RenameToTarget, false, "sets.dat", false, false, was},
      {"naming the second", FailingStep::RenameToTarget, false, "profiles.dat", false, true,
       parted},
  };
  for (const FileSystemPlan& plan : {kFileSystems[0], kNoSwapNoUnnamed}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(plan.what) + ", " + row.what);
      clearDirectory();
      spit(first, "sets 1");
      spit(second, "profiles 1");
      LogCapture log;
      bool saved = false;
      {
        PreparedSave sets(fakeSteps());
        PreparedSave profiles(fakeSteps());
        Content newSets{"sets 2"};
        Content newProfiles{"profiles 2"};
        ScopedFileSystem fileSystem(plan);
        ASSERT_TRUE(sets.prepare(first.c_str(), &newSets, writeFile));
        FailingStep step = row.step;
        if (step == FailingStep::RenameToTarget && plan.swapsNames) step = FailingStep::Exchange;
        fakeState().failing = step;
        fakeState().failingTarget = row.failingTarget;
        if (row.whileWriting) {
          // The first is whole but not named: it is dropped with the second.
          EXPECT_FALSE(profiles.prepare(second.c_str(), &newProfiles, writeFile));
        } else {
          ASSERT_TRUE(profiles.prepare(second.c_str(), &newProfiles, writeFile));
          saved = CommitTogether({&sets, &profiles});
        }
      }
      EXPECT_EQ(saved, row.saved);
      EXPECT_EQ(slurp(first), row.firstReplaced ? "sets 2" : "sets 1");
      EXPECT_EQ(slurp(second), row.saved ? "profiles 2" : "profiles 1");
      std::set<std::string> left{"sets.dat", "profiles.dat"};
      if (row.firstReplaced) left.insert("sets.dat.old");
      if (row.saved) left.insert("profiles.dat.old");
      EXPECT_EQ(listing(dir), left);
      if (row.held.empty()) {
        EXPECT_FALSE(log.contains("files saved together"));
      } else {
        EXPECT_TRUE(log.contains("[WARN] files saved together: " + row.held + "\n"))
            << ::testing::PrintToString(log.lines());
      }
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
