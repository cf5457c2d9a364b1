// FW_SaveConfigFile: the safe save's files and modes, and its failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "../support/LogCapture.h"
#include "CodecTest.h"
#include "qrelfw/FWCodecs.h"

using namespace QrelFirewall::testing;

namespace {

// The mask drops the file-type bits that st_mode also carries, so the result compares directly
// with 0600.
mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(SaveConfigFile, KeepsThePreviousFileAsOldAndLeavesNoTemporary) {
  ScratchDir dir;
  const std::string path = dir.path("config.dat");
  ASSERT_EQ(FW_SaveConfigFile("first", 5, path.c_str()), 0u);
  EXPECT_EQ(readFile(path), "first");
  // The first save found nothing at the path, so there is nothing to keep as a backup.
  EXPECT_FALSE(std::filesystem::exists(path + ".old"));
  ASSERT_EQ(FW_SaveConfigFile("second", 6, path.c_str()), 0u);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(readFile(path + ".old"), "first");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // Nothing else beside the file and its backup, whatever its name.
  const std::filesystem::directory_iterator entries(dir.path("")), end;
  // The count is config.dat and config.dat.old. A temporary left under some name other than .tmp
  // would make it three.
  EXPECT_EQ(std::distance(entries, end), 2);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(path + ".old"), 0600u);
  // Zero bytes is a valid (empty) message.
  ASSERT_EQ(FW_SaveConfigFile("", 0, path.c_str()), 0u);
  EXPECT_EQ(readFile(path), "");
}

TEST(SaveConfigFile, FailuresGiveFiveOrThree) {
  ScratchDir dir;
  // The target is a non-empty folder: the rename fails.
  const std::string folder = dir.path("busy");
  std::filesystem::create_directories(folder + "/inside");
  EXPECT_EQ(FW_SaveConfigFile("x", 1, folder.c_str()), 5u);
  // The refused save must leave the folder in place: had it been moved aside to busy.old, this
  // path would be gone.
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  // The parent folder does not exist and the save does not create it; the answer is the same 5 as
  // for a failed rename.
  EXPECT_EQ(FW_SaveConfigFile("x", 1, dir.path("missing/config.dat").c_str()), 5u);
  EXPECT_EQ(FW_SaveConfigFile(nullptr, 1, dir.path("a").c_str()), 3u);
  EXPECT_EQ(FW_SaveConfigFile("x", 1, nullptr), 3u);
}

TEST(SaveConfigFile, AFailedWriteLogsItsCause) {
  // More bytes than the stream buffers, past the file-size limit: the
  // writes themselves fail, in a child that keeps the limit to itself.
  ScratchDir dir;
  const std::string path = dir.path("config.dat");
  // 300000 bytes against the child's limit of 1024, so the failure comes from a write and not only
  // from the final close.
  const std::string data(300000, 'd');
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The limit below lowers the hard value too, which an ordinary process cannot raise again, so it
  // must not be set in the test process.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the child. The
    // limit covers files only, so the pipe still works.
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QrelFirewall::testing::LogCapture log;
    const FWStatus_t status =
        FW_SaveConfigFile(data.data(), static_cast<uint32_t>(data.size()), path.c_str());
    // The captured lines live in the child's memory and have to cross the pipe to be checked. The
    // child then leaves by _exit, which skips destructors, that of its copy of dir included.
    std::string text;
    for (const std::string& line : log.lines()) text += line;
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(status == 5 ? 0 : 1);
  }
  ::close(out[1]);
  // The parent has closed its own write end, otherwise read would never report the end. It drains
  // the pipe before waitpid, since a child blocked on a full pipe would never exit.
  std::string logged;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) logged.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(logged.find("[WARN] Failed to write data to file: File too large\n"), std::string::npos)
      << logged;
  // The temporary file's name is matched loosely, up to the end of the line; only the cause after
  // it is fixed.
  EXPECT_TRUE(std::regex_search(
      logged, std::regex("\\[WARN\\] failed to write temporary file [^\n]*: File too large\n")))
      << logged;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
