// FW_SaveConfigFile: the safe save's files and modes, and its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CodecTest.h"
#include "qrelfw/FWCodecs.h"

using namespace QrelFirewall::testing;

namespace {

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
  EXPECT_FALSE(std::filesystem::exists(path + ".old"));
  ASSERT_EQ(FW_SaveConfigFile("second", 6, path.c_str()), 0u);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(readFile(path + ".old"), "first");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // Nothing else beside the file and its backup, whatever its name.
  const std::filesystem::directory_iterator entries(dir.path("")), end;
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
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  EXPECT_EQ(FW_SaveConfigFile("x", 1, dir.path("missing/config.dat").c_str()), 5u);
  EXPECT_EQ(FW_SaveConfigFile(nullptr, 1, dir.path("a").c_str()), 3u);
  EXPECT_EQ(FW_SaveConfigFile("x", 1, nullptr), 3u);
}

}  // namespace
