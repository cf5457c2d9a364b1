#include "support/QrelFWSafeSaveBackup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/support/SafeSaveFixture.h"
#include "support/QrelFWFileDescriptor.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture

constexpr off_t kGiB = off_t{1} << 30;

struct stat statOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

// Writes head and, when size is larger, makes the file that long without
// writing more (a sparse file).
void makeFile(const fs::path& p, const std::string& head, off_t size, unsigned fileMode) {
  spit(p, head);
  if (size > static_cast<off_t>(head.size())) {
    ASSERT_EQ(::truncate(p.c_str(), size), 0);
  }
  ASSERT_EQ(::chmod(p.c_str(), fileMode), 0);
}

TEST_F(SafeSave, TheBackupIsThePreviousFileWhateverItsModeAndSize) {
  struct Case {
    const char* what;
    unsigned fileMode;
    off_t size;
    bool alreadyTheBackup;  // the backup is a link to the file already
  };
  const Case cases[] = {
      {"private", 0600, 0, false},
      {"readable by all", 0644, 0, false},
      {"read only", 0444, 0, false},
      {"group readable", 0640, 0, false},
      {"1 GiB, sparse, readable by all", 0644, kGiB, false},
      {"kept as the backup already", 0600, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDirectory();
    makeFile(path, "previous", c.size, c.fileMode);
    if (c.alreadyTheBackup) {
      ASSERT_EQ(::link(path.c_str(), old().c_str()), 0);
    } else {
      spit(old(), "older");
    }
    const struct stat before = statOf(path);
    Content next{"next"};
    ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &next, writeFile));
    const struct stat backup = statOf(old());
    EXPECT_TRUE(S_ISREG(backup.st_mode));
    EXPECT_EQ(backup.st_ino, before.st_ino);
    EXPECT_EQ(backup.st_dev, before.st_dev);
    EXPECT_EQ(backup.st_nlink, 1u);  // path now names the new file alone
    EXPECT_EQ(backup.st_blocks, before.st_blocks);
    EXPECT_EQ(backup.st_size, before.st_size);
    EXPECT_EQ(backup.st_mode & 07777, c.fileMode);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(statOf(path).st_nlink, 1u);
    EXPECT_EQ(slurp(path), "next");
    EXPECT_EQ(listing(dir), targetAndBackup());
  }
}

TEST_F(SafeSave, ABackupThatCannotBeLinkedIsCopiedWithinTheConfigurationLimit) {
  // Where names cannot be swapped nor files linked, a regular file is
  // copied, up to the limit the loaders keep; a link is never read through.
  FileSystemPlan plan = kNoSwapNoUnnamed;
  plan.hardLinks = false;
  struct Case {
    const char* what;
    off_t size;
    bool link;  // the target is a link to a file elsewhere
    bool copied;
    const char* cause;  // why not, as the log says
  };
  const Case cases[] = {
      {"a small file", 0, false, true, ""},
      {"one byte past the limit, sparse", static_cast<off_t>(kMaxConfigFileSize) + 1, false, false,
       "File too large"},
      {"a link", 0, true, false, "only a regular file is copied"},
  };
  const fs::path elsewhereFile = dir.string() + ".named";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDirectory();
    spit(old(), "older");
    const fs::path file = c.link ? elsewhereFile : path;
    makeFile(file, "previous", c.size, 0644);
    if (c.link) fs::create_symlink(elsewhereFile, path);
    const struct stat before = statOf(file);
    ScopedFileSystem fileSystem(plan);
    testing::LogCapture log;
    Content next{"next"};
    ASSERT_TRUE(SafeSaveConfigFileWith(fakeSteps(), path.c_str(), &next, writeFile));
    EXPECT_EQ(slurp(path), "next");
    EXPECT_FALSE(fs::is_symlink(path));
    // Sizes first: a wrong backup may be far too large to show.
    if (c.copied) {
      ASSERT_EQ(statOf(old()).st_size, 8);
      EXPECT_EQ(slurp(old()), "previous");
      EXPECT_EQ(mode(old()), 0600u);
      EXPECT_NE(statOf(old()).st_ino, before.st_ino);
    } else {
      ASSERT_EQ(statOf(old()).st_size, 5);
      EXPECT_EQ(slurp(old()), "older");
      if (c.size > 0) {
        EXPECT_TRUE(log.contains("[WARN] file " + path.string() + " is larger than " +
                                 std::to_string(kMaxConfigFileSize) + " bytes\n"));
      }
      EXPECT_TRUE(log.contains("[WARN] backup of config file " + path.string() +
                               " not kept: failed to link it: Operation not permitted, failed to "
                               "copy it: " +
                               c.cause + "\n"));
    }
    if (c.link) {
      const struct stat after = statOf(elsewhereFile);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_nlink, 1u);
      EXPECT_EQ(slurp(elsewhereFile), "previous");
      fs::remove(elsewhereFile);
    }
    EXPECT_EQ(listing(dir), targetAndBackup());
  }
}

TEST_F(SafeSave, ACopyStopsAtItsLimit) {
  struct Case {
    const char* what;
    const char* source;  // empty: a file of "0123456789" in dir
    uint64_t limit;
    bool copied;
  };
  const Case cases[] = {
      {"as large as the limit", "", 10, true},
      {"one byte more than the limit", "", 9, false},
      // A regular file whose size says 0 but that reads on: the limit holds
      // while reading, not only by the size.
      {"more to read than its size says", "/proc/self/maps", 10, false},
      {"a directory", "/", 1 << 20, false},
  };
  const fs::path source = dir / "source";
  spit(source, "0123456789");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string from = *c.source ? c.source : source.string();
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(in.get(), 0);
    std::string name;
    const bool copied =
        CopyToUniqueFile(in.get(), AT_FDCWD, (dir / "copy.").string(), c.limit, name);
    EXPECT_EQ(copied, c.copied);
    if (c.copied) {
      EXPECT_EQ(name.rfind((dir / "copy.").string(), 0), 0u) << name;
      EXPECT_EQ(slurp(name), "0123456789");
      EXPECT_EQ(mode(name), 0600u);
      fs::remove(name);
    }
    EXPECT_EQ(listing(dir), std::set<std::string>{"source"});
  }
}

}  // namespace
}  // namespace QrelFirewall
