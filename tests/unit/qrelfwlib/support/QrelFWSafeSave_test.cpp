/*
 * Saves contents into a scratch directory with SafeSaveConfigFile and checks what each outcome
 * leaves there: the target's bytes and mode, the backup at old(), and the set of names, which
 * shows a leftover working file under any name. The main rule tested is that a save either puts
 * the whole new content in place or leaves the earlier target and backup as they were. Saves that
 * need a resource limit, a kill or rival writers run in forked children, which report by exit
 * status because a failed expectation in a child does not reach the parent. The last test covers
 * SerializeToFilePointer on stdio streams.
 */
#include "support/QrelFWSafeSave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qrelfwlib/support/FakeSafeSaveSteps.h"
#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/support/SafeSaveFixture.h"

namespace QrelFirewall {
namespace {

using namespace QrelFirewall::testing;  // the safe-save fixture

TEST_F(SafeSave, FirstSaveWritesTheFileWithoutBackup) {
  testing::LogCapture log;
  testing::ScopedLevel level(FW_LOG_UTIL, 1);
  Content c{"first version"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "first version");
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_FALSE(fs::exists(old()));
  EXPECT_FALSE(fs::exists(tmp()));
  // Nothing to back up yet is no cause for a warning.
  EXPECT_FALSE(log.contains("[WARN]"));
  EXPECT_TRUE(log.contains("[DEBUG(util)] wrote temporary file " + workingFileShown()));
  EXPECT_TRUE(log.contains("[DEBUG(util)] wrote config file " + path.string() + "\n"));
  // tmp() is only one possible working name, so the whole listing is compared: a leftover under
  // another name would show here.
  EXPECT_EQ(listing(dir), std::set<std::string>{path.filename()});
}

TEST_F(SafeSave, SaveOverExistingKeepsPreviousAsOld) {
  spit(path, "previous");
  ::chmod(path.c_str(), 0644);
  testing::LogCapture log;
  testing::ScopedLevel level(FW_LOG_UTIL, 1);
  Content c{"next"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "next");
  EXPECT_EQ(slurp(old()), "previous");
  // The new file gets 0600 although the one it replaces had 0644: the mode is not carried over
  // from the previous file.
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(old()), 0644u);  // the previous file itself, linked
  EXPECT_FALSE(fs::exists(tmp()));
  EXPECT_TRUE(log.contains("[DEBUG(util)] copied config file " + path.string() + " to " +
                           old().string() + "\n"));
}

TEST_F(SafeSave, FailingSerialiserLeavesTheFileIntact) {
  spit(path, "precious");
  spit(old(), "older");
  testing::LogCapture log;
  // The second field makes writeFile report failure. The older backup must survive too, so the
  // save may not touch old() before the new content is known to be complete.
  Content c{"replacement", true};
  EXPECT_FALSE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "precious");
  EXPECT_EQ(slurp(old()), "older");
  EXPECT_EQ(listing(dir), targetAndBackup());  // no temporary file left
  EXPECT_TRUE(log.contains("[WARN] failed to write temporary file " + workingFileShown()));
  EXPECT_TRUE(log.contains(": the content could not be serialised\n"));
}

TEST_F(SafeSave, FailedCloseIsAFailure) {
  // The content fits the stream's buffer, so it meets the file-size limit
  // only when the stream is closed.
  spit(path, "precious");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the process.
    // The limit is set in a child because lowering the hard limit cannot be undone by an ordinary
    // process and would hamper the later tests.
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    testing::LogCapture log;
    Content c{std::string(4000, 'r')};
    bool saved = SafeSaveConfigFile(path.c_str(), &c, writeFile);
    // Both findings, the false result and the logged reason, are folded into the exit status, the
    // only thing the parent gets to see.
    bool logged = log.contains("[WARN] failed to close temporary file " + workingFileShown()) &&
                  log.contains(std::string(": ") + std::strerror(EFBIG) + "\n");
    ::_exit(!saved && logged ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(path), "precious");
}

TEST_F(SafeSave, PlantedLinksAreNotFollowed) {
  fs::path victim = dir / "victim";
  spit(victim, "untouched");
  // Both names a save might use beside the target point at the victim. Opening either one through
  // its link, for the new content or for the backup copy, would overwrite "untouched".
  fs::create_symlink(victim, tmp());
  fs::create_symlink(victim, old());
  spit(path, "previous");
  Content c{"next"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(victim), "untouched");
  EXPECT_EQ(slurp(path), "next");
  EXPECT_EQ(slurp(old()), "previous");
  EXPECT_FALSE(fs::is_symlink(old()));
}

TEST_F(SafeSave, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingIsCreated) {
  fs::create_directory(path);
  // The inner directory makes the target non-empty, so its survival below shows that nothing was
  // removed or moved aside.
  fs::create_directory(path / "keep");
  testing::LogCapture log;
  Content c{"replacement"};
  EXPECT_FALSE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_TRUE(fs::is_directory(path / "keep"));
  EXPECT_FALSE(fs::exists(tmp()));
  EXPECT_FALSE(fs::exists(old()));
  EXPECT_TRUE(log.contains("[WARN] config file " + path.string() + " is not a regular file\n"));
}

TEST_F(SafeSave, AnUnusableTemporaryNameIsAFailure) {
  // Whatever holds a plain temporary name is left alone: each save makes a
  // name of its own.
  spit(path, "precious");
  fs::create_directory(tmp());
  // A non-empty directory can be neither opened for writing nor removed by a plain unlink or
  // rmdir, so a save that insisted on this name would fail.
  fs::create_directory(tmp() / "keep");
  Content c{"replacement"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "replacement");
  EXPECT_TRUE(fs::is_directory(tmp() / "keep"));
  // Where no temporary file can be made at all (no descriptor left), the
  // save fails and the file stays.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A limit of zero leaves the open descriptors usable but makes each new open fail with EMFILE.
    // The message then names only the directory, as no working file ever got a name.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_NOFILE, &none);
    testing::LogCapture log;
    Content lost{"lost"};
    bool saved = SafeSaveConfigFile(path.c_str(), &lost, writeFile);
    bool logged = log.contains("[WARN] failed to open temporary file in " + dir.string() +
                               "/: " + std::strerror(EMFILE) + "\n");
    ::_exit(!saved && logged ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(path), "replacement");
}

// Replaces the target by a directory while the new content is written, so
// the final rename cannot succeed.
UtilStatus_t replaceTargetByDirectory(void* object, void* output) {
  // The object passed through the save is the target's path here, not a Content, so that the
  // serialiser can tamper with the target between the save's first check and its rename.
  const auto* target = static_cast<const fs::path*>(object);
  fs::remove(*target);
  fs::create_directories(*target / "keep");
  *static_cast<std::fstream*>(output) << "next";
  // Success is reported so that the save carries on to the rename, which fails because a regular
  // file cannot replace a directory.
  return UTIL_STATUS_SUCCESS;
}

UtilStatus_t throwHalfway(void*, void* output) {
  *static_cast<std::fstream*>(output) << "half";
  // Leaves by exception with four bytes already written: the save has to discard its working file
  // on this way out as well.
  throw std::runtime_error("serialiser gave up");
}

TEST_F(SafeSave, AFailedSaveLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path& path)> save;
    rlim_t fileSizeLimit;  // 0: none
    // False only for the rename case, where the serialiser itself has removed the old target and
    // nothing is left to compare.
    bool targetKept;
  };
  const Case cases[] = {
      {"an empty target name",
       [](const fs::path&) {
         Content c{"next"};
         return SafeSaveConfigFile("", &c, writeFile);
       },
       0, true},
      {"a failing serialiser",
       [](const fs::path& p) {
         Content c{"next", true};
         return SafeSaveConfigFile(p.c_str(), &c, writeFile);
       },
       0, true},
      {"a serialiser that throws",
       [](const fs::path& p) { return SafeSaveConfigFile(p.c_str(), nullptr, throwHalfway); }, 0,
       true},
      // The serialiser reports success either way: the lost bytes must be
      // seen by the save.
      {"a write that fails while serialising",
       [](const fs::path& p) {
         // Far more than a stream buffer holds, so the 1024-byte limit is met while the serialiser
         // is still writing. The 4000 bytes of the next case are meant to wait in the buffer until
         // the flush.
         Content c{std::string(300000, 'w')};
         return SafeSaveConfigFile(p.c_str(), &c, writeFile);
       },
       1024, true},
      {"a flush that fails",
       [](const fs::path& p) {
         Content c{std::string(4000, 'f')};
         return SafeSaveConfigFile(p.c_str(), &c, writeFile);
       },
       1024, true},
      {"a rename that fails",
       [](const fs::path& p) {
         fs::path target = p;
         return SafeSaveConfigFile(p.c_str(), &target, replaceTargetByDirectory);
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDirectory();
    spit(path, "precious");
    spit(old(), "older");
    // In a child: the limits and the working directory stay with it.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      if (c.fileSizeLimit != 0) {
        rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      // An empty target name has no directory part, so a stray working file would land in the
      // current directory. Moving into dir makes the parent's listing catch it.
      if (::chdir(dir.c_str()) != 0) ::_exit(2);
      bool saved = true;
      // A save may answer a throwing serialiser by returning false or by letting the exception
      // through; both count as not saved. Letting it escape the child would end the process
      // abnormally and fail WIFEXITED.
      try {
        saved = c.save(path);
      } catch (const std::runtime_error&) {
        saved = false;
      }
      ::_exit(saved ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "reported as saved";
    // In the rename case the target's name now belongs to the directory that replaced it, so the
    // same two names are expected there as well.
    EXPECT_EQ(listing(dir), targetAndBackup());
    if (c.targetKept) {
      EXPECT_EQ(slurp(path), "precious");
    }
    EXPECT_EQ(slurp(old()), "older");
  }
}

TEST_F(SafeSave, SavingThroughALinkReplacesTheLinkAndKeepsTheLinkItself) {
  const fs::path named = dir / "named";
  spit(named, "previous");
  ::chmod(named.c_str(), 0644);
  fs::create_symlink(named, path);
  Content c{"next"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(slurp(path), "next");
  EXPECT_EQ(mode(path), 0600u);
  // What the link named is neither written nor given another name.
  EXPECT_EQ(slurp(named), "previous");
  EXPECT_EQ(mode(named), 0644u);
  // A hard link made by following the symlink would raise this count to 2 and tie the backup to
  // the file the link names.
  EXPECT_EQ(fs::hard_link_count(named), 1u);
  ASSERT_TRUE(fs::is_symlink(old()));
  EXPECT_EQ(fs::read_symlink(old()), named);
  EXPECT_EQ(listing(dir),
            (std::set<std::string>{path.filename(), old().filename(), named.filename()}));
}

TEST_F(SafeSave, TheBackupIsALinkToThePreviousFile) {
  Content first{"first"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &first, writeFile));
  struct stat before {};
  ::stat(path.c_str(), &before);
  Content second{"second"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &second, writeFile));
  struct stat backup {};
  ::stat(old().c_str(), &backup);
  // The same inode number proves that the backup is the earlier file under a second name and not a
  // copy with equal bytes.
  EXPECT_EQ(backup.st_ino, before.st_ino);
  EXPECT_EQ(slurp(old()), "first");
  EXPECT_EQ(mode(old()), 0600u);
}

TEST_F(SafeSave, ABackupThatFailsKeepsTheLastGoodOne) {
  // Where names cannot be swapped nor files linked, the previous file is
  // copied, and a file-size limit stops the copy half way: the previous
  // backup must survive, and the save still succeeds.
  spit(path, std::string(8192, 'c'));
  spit(old(), "last good backup");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit lies between the two sizes: copying the 8192-byte previous file stops at 4096,
    // while the five bytes of "small" fit, so only the backup step can fail.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FileSystemPlan plan = kNoSwapNoUnnamed;
    // With hard links off as well as swapping, copying is the one way left to make a backup.
    plan.hardLinks = false;
    ScopedFileSystem fileSystem(plan);
    Content c{"small"};
    ::_exit(SafeSaveConfigFileWith(fakeSteps(), path.c_str(), &c, writeFile) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(old()), "last good backup");
  EXPECT_EQ(slurp(path), "small");
  EXPECT_FALSE(fs::exists(tmp()));
  EXPECT_EQ(listing(dir), targetAndBackup());  // no half copy left
}

TEST_F(SafeSave, ConcurrentSavesLeaveOneWritersWholeFile) {
  // Contents of different lengths: a torn file matches none of them.
  constexpr int kWriters = 12;
  std::vector<std::string> contents;
  for (int w = 0; w < kWriters; ++w)
    contents.push_back(std::string(20000 + 997 * w, static_cast<char>('a' + w)));
  for (int round = 0; round < 8; ++round) {
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        Content c{contents[w]};
        bool all = true;
        // The save stands before && so that it runs even after an earlier one failed; the other
        // way round, one failure would end this writer's share of the contention.
        for (int i = 0; i < 4; ++i) all = SafeSaveConfigFile(path.c_str(), &c, writeFile) && all;
        ::_exit(all ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const std::string now = slurp(path);
    EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end())
        << "round " << round << " size " << now.size();
    // The backup is under the same contention: it must be the whole file of some writer, though
    // not necessarily the one saved just before the target.
    const std::string backup = slurp(old());
    EXPECT_NE(std::find(contents.begin(), contents.end(), backup), contents.end())
        << "round " << round << " backup size " << backup.size();
    EXPECT_EQ(listing(dir), targetAndBackup()) << "round " << round;
  }
}

TEST_F(SafeSave, UnwritableDirectoryFailsBeforeTouchingAnything) {
  fs::path missing = dir / "no" / "such" / "file.dat";
  testing::LogCapture log;
  Content c{"x"};
  EXPECT_FALSE(SafeSaveConfigFile(missing.c_str(), &c, writeFile));
  // The directory is named, not a working name that was never made.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WARN] failed to open temporary file in " +
                                                  (dir / "no" / "such").string() +
                                                  "/: No such file or directory\n"});
}

TEST_F(SafeSave, KillDuringASaveNeverLosesTheTarget) {
  const std::string previous(200000, 'p');
  spit(path, previous);
  // Killed inside the serialiser, after half the new content went out.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The third field makes writeFile kill its own process halfway through the content.
    Content c{std::string(200000, 'n'), false, true};
    SafeSaveConfigFile(path.c_str(), &c, writeFile);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by signal confirms that the kill really struck inside the save; a child that got through
  // it would have exited normally.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(slurp(path), previous);

  // Killed at arbitrary moments of repeated saves: always a whole version.
  const std::string next(200000, 'n');
  for (int round = 0; round < 20; ++round) {
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Even rounds save the 'n' text and odd rounds the 'p' text, so the target and backup may
      // hold either one, depending on how far the earlier rounds got.
      Content c{round % 2 ? previous : next};
      // Ends only by the parent's SIGKILL, which comes after a pause growing from 1000 to 14300
      // microseconds, so the rounds strike at different stages of a save.
      for (;;) SafeSaveConfigFile(path.c_str(), &c, writeFile);
    }
    ::usleep(static_cast<useconds_t>(1000 + round * 700));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    std::string now = slurp(path);
    EXPECT_TRUE(now == previous || now == next) << "round " << round << " size " << now.size();
    // A kill before the first backup was made leaves no old file, which is a valid outcome.
    if (fs::exists(old())) {
      const std::string backup = slurp(old());
      EXPECT_TRUE(backup == previous || backup == next)
          << "round " << round << " backup size " << backup.size();
    }
  }
}

// Writes the first killAfter bytes of the text, flushed, and dies there.
struct Killed {
  std::string text;
  // Must not exceed the text's size, since writeAndDie reads this many bytes from it.
  size_t killAfter;
};

UtilStatus_t writeAndDie(void* object, void* output) {
  const auto* k = static_cast<const Killed*>(object);
  auto* stream = static_cast<std::fstream*>(output);
  stream->write(k->text.data(), static_cast<std::streamsize>(k->killAfter));
  // Without the flush, the bytes could still sit in the stream's buffer and vanish with the
  // process, and the kill points would not differ on disk.
  stream->flush();
  // SIGKILL cannot be caught, so no destructor or cleanup code runs: what remains is what the file
  // system held at this moment.
  raise(SIGKILL);
  return UTIL_STATUS_SUCCESS;
}

TEST_F(SafeSave, AKilledSaveLeavesNoWorkingFile) {
  // Killed at varied points of its writing, after a first save and after
  // none: only the target and its backup remain, whole.
  const std::string content(100000, 'k');
  // Covers nothing written, a single byte, both sides of 4096, a larger block, one byte short of
  // the end, and the whole content written but not yet put in place.
  const size_t killPoints[] = {0, 1, 4095, 4096, 65536, 99999, 100000};
  for (bool firstSave : {true, false}) {
    for (size_t killAfter : killPoints) {
      SCOPED_TRACE((firstSave ? "a first save killed after " : "a save killed after ") +
                   std::to_string(killAfter) + " bytes");
      clearDirectory();
      if (!firstSave) {
        spit(path, "previous");
        spit(old(), "older");
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        Killed k{content, killAfter};
        SafeSaveConfigFile(path.c_str(), &k, writeAndDie);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
      if (firstSave) {
        // A killed process cannot remove its own file, so an empty directory means that the
        // working file had no name there while it was being written.
        EXPECT_TRUE(listing(dir).empty());
      } else {
        EXPECT_EQ(listing(dir), targetAndBackup());
        EXPECT_EQ(slurp(path), "previous");
        EXPECT_EQ(slurp(old()), "older");
      }
    }
  }
}

TEST(SerializeToFilePointer, WritesAllOrReports) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Content c{std::string(100000, 'z')};
  ASSERT_TRUE(SerializeToFilePointer(f, &c, writeString));
  EXPECT_EQ(std::ftell(f), 100000);
  std::fclose(f);

  testing::LogCapture log;
  Content failing{"x", true};
  FILE* g = std::tmpfile();
  EXPECT_FALSE(SerializeToFilePointer(g, &failing, writeString));
  // The whole log is compared: when the serialiser itself reports failure, the line carries no
  // system error text, unlike the full-device case below.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[WARN] failed to write to file pointer\n"}));
  std::fclose(g);

  // A stream opened for reading refuses every write, so the failure comes from the stream and not
  // from the content.
  FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(SerializeToFilePointer(readOnly, &c, writeString));
  std::fclose(readOnly);

  // Bytes the stream only buffered have not reached its file: a full disk
  // shows when they are flushed, which the save does before it answers.
  for (size_t size : {size_t{10}, size_t{100000}}) {
    SCOPED_TRACE(size);
    // On Linux each write to /dev/full fails with ENOSPC, which stands in for a full disk.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    testing::LogCapture fullLog;
    Content lost{std::string(size, 'f')};
    EXPECT_FALSE(SerializeToFilePointer(full, &lost, writeString));
    EXPECT_EQ(fullLog.lines(),
              (std::vector<std::string>{"[WARN] failed to write to file pointer: No space left on "
                                        "device\n"}));
    std::fclose(full);
  }
}

}  // namespace
}  // namespace QrelFirewall
