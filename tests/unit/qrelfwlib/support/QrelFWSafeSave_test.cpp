#include "support/QrelFWSafeSave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

namespace fs = std::filesystem;

// The object handed to the serialisers: the text to write and how to fail.
struct Content {
  std::string text;
  bool fail = false;
  bool killHalfway = false;
};

UtilStatus_t writeFile(void* object, void* output) {
  auto* c = static_cast<Content*>(object);
  auto* stream = static_cast<std::fstream*>(output);
  if (c->killHalfway) {
    stream->write(c->text.data(), static_cast<std::streamsize>(c->text.size() / 2));
    stream->flush();
    raise(SIGKILL);
  }
  if (c->fail) {
    *stream << c->text.substr(0, 3);
    return 0;
  }
  *stream << c->text;
  return UTIL_STATUS_SUCCESS;
}

UtilStatus_t writeString(void* object, void* output) {
  auto* c = static_cast<Content*>(object);
  if (c->fail) return 0;
  *static_cast<std::string*>(output) = c->text;
  return UTIL_STATUS_SUCCESS;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

unsigned mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qrel_safesave_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir / "qrel_thresholds.dat";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path tmp() const { return path.string() + ".tmp"; }
  fs::path old() const { return path.string() + ".old"; }

  fs::path dir;
  fs::path path;
};

TEST_F(SafeSave, FirstSaveWritesTheFileWithoutBackup) {
  testing::LogCapture log;
  testing::ScopedLevel level(FW_LOG_UTIL, 1);
  Content c{"first version"};
  ASSERT_TRUE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "first version");
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_FALSE(fs::exists(old()));
  EXPECT_FALSE(fs::exists(tmp()));
  EXPECT_TRUE(log.contains("[WARN] failed to open config file " + path.string() + "\n"));
  EXPECT_TRUE(log.contains("[DEBUG(util)] wrote temporary file " + tmp().string() + "\n"));
  EXPECT_TRUE(log.contains("[DEBUG(util)] wrote config file " + path.string() + "\n"));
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
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(old()), 0600u);
  EXPECT_FALSE(fs::exists(tmp()));
  EXPECT_TRUE(log.contains("[DEBUG(util)] copied config file " + path.string() + " to " +
                           old().string() + "\n"));
}

TEST_F(SafeSave, FailingSerialiserLeavesTheFileIntact) {
  spit(path, "precious");
  spit(old(), "older");
  testing::LogCapture log;
  Content c{"replacement", true};
  EXPECT_FALSE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "precious");
  EXPECT_EQ(slurp(old()), "older");
  EXPECT_TRUE(fs::exists(tmp()));  // left behind for inspection
  EXPECT_TRUE(log.contains("[WARN] failed to write temporary file " + tmp().string() + "\n"));
}

TEST_F(SafeSave, FailedCloseIsAFailure) {
  // The content fits the stream's buffer, so it meets the file-size limit
  // only when the stream is closed.
  spit(path, "precious");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    testing::LogCapture log;
    Content c{std::string(4000, 'r')};
    bool saved = SafeSaveConfigFile(path.c_str(), &c, writeFile);
    bool logged = log.contains("[WARN] failed to close temporary file " + tmp().string() + "\n");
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
  // A directory holds the temporary name: nothing can be written there.
  spit(path, "precious");
  fs::create_directory(tmp());
  fs::create_directory(tmp() / "keep");
  testing::LogCapture log;
  Content c{"replacement"};
  EXPECT_FALSE(SafeSaveConfigFile(path.c_str(), &c, writeFile));
  EXPECT_EQ(slurp(path), "precious");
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
  EXPECT_EQ(backup.st_ino, before.st_ino);
  EXPECT_EQ(slurp(old()), "first");
  EXPECT_EQ(mode(old()), 0600u);
}

TEST_F(SafeSave, ABackupThatFailsKeepsTheLastGoodOne) {
  // A file of another mode is copied, and a file-size limit stops the copy
  // half way: the previous backup must survive, and the save still succeeds.
  spit(path, std::string(8192, 'c'));
  ::chmod(path.c_str(), 0644);
  spit(old(), "last good backup");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Content c{"small"};
    ::_exit(SafeSaveConfigFile(path.c_str(), &c, writeFile) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(old()), "last good backup");
  EXPECT_EQ(slurp(path), "small");
  EXPECT_FALSE(fs::exists(tmp()));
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
    const std::string backup = slurp(old());
    EXPECT_NE(std::find(contents.begin(), contents.end(), backup), contents.end())
        << "round " << round << " backup size " << backup.size();
  }
}

TEST_F(SafeSave, UnwritableDirectoryFailsBeforeTouchingAnything) {
  fs::path missing = dir / "no" / "such" / "file.dat";
  testing::LogCapture log;
  Content c{"x"};
  EXPECT_FALSE(SafeSaveConfigFile(missing.c_str(), &c, writeFile));
  EXPECT_TRUE(log.contains("[WARN] failed to open temporary file " + missing.string() + ".tmp\n"));
}

TEST_F(SafeSave, KillDuringASaveNeverLosesTheTarget) {
  const std::string previous(200000, 'p');
  spit(path, previous);
  // Killed inside the serialiser, after half the new content went out.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Content c{std::string(200000, 'n'), false, true};
    SafeSaveConfigFile(path.c_str(), &c, writeFile);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(slurp(path), previous);

  // Killed at arbitrary moments of repeated saves: always a whole version.
  const std::string next(200000, 'n');
  for (int round = 0; round < 20; ++round) {
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Content c{round % 2 ? previous : next};
      for (;;) SafeSaveConfigFile(path.c_str(), &c, writeFile);
    }
    ::usleep(static_cast<useconds_t>(1000 + round * 700));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    std::string now = slurp(path);
    EXPECT_TRUE(now == previous || now == next) << "round " << round << " size " << now.size();
    if (fs::exists(old())) {
      const std::string backup = slurp(old());
      EXPECT_TRUE(backup == previous || backup == next)
          << "round " << round << " backup size " << backup.size();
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
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[WARN] failed to write to file pointer\n"}));
  std::fclose(g);

  FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(SerializeToFilePointer(readOnly, &c, writeString));
  std::fclose(readOnly);
}

}  // namespace
}  // namespace QrelFirewall
