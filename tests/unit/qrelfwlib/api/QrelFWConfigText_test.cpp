// The rule-text entry points: loading from a string, a stream and a file,
// running the list into a file channel, freeing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "../support/LogCapture.h"
#include "qrelfw/FWConfigText.h"

using namespace QrelFirewall::testing;

namespace {

const char kTwoRuleSets[] =
    "create ruleset 'a' with { rule 1 in protocol tcp from any to 10.0.0.1-10.0.0.9 accept; };\n"
    "create ruleset 'b';\n";

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/configtext.XXXXXX";
    mPath = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf " + mPath).c_str()); }
  std::string file(const char* name) const { return mPath + "/" + name; }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handle whose commands land in `path`.
FWLibHandle_t fileChannel(const std::string& path) {
  const char* options[] = {"FWIOFileName", path.c_str()};
  FWLibHandle_t lib = nullptr;
  EXPECT_EQ(FW_Initialize(FW_LIB_VERSION, "t", FW_IO_FILE, 2, options, &lib), FW_STATUS_OK);
  return lib;
}

TEST(ConfigText, NullArgumentsAreRefused) {
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t cmds = nullptr;
  const std::pair<const char*, std::function<FWStatus_t()>> calls[] = {
      {"string text", [&] { return FW_LoadConfigString(nullptr, &lib, &cmds); }},
      {"string lib", [&] { return FW_LoadConfigString("", nullptr, &cmds); }},
      {"string cmds", [&] { return FW_LoadConfigString("", &lib, nullptr); }},
      {"stream", [&] { return FW_LoadConfigFile2(nullptr, "s", &lib, &cmds); }},
      {"stream name", [&] { return FW_LoadConfigFile2(stdin, nullptr, &lib, &cmds); }},
      {"stream lib", [&] { return FW_LoadConfigFile2(stdin, "s", nullptr, &cmds); }},
      {"stream cmds", [&] { return FW_LoadConfigFile2(stdin, "s", &lib, nullptr); }},
      {"file path", [&] { return FW_LoadConfigFile(nullptr, &lib, &cmds); }},
      {"file lib", [&] { return FW_LoadConfigFile("/x", nullptr, &cmds); }},
      {"file cmds", [&] { return FW_LoadConfigFile("/x", &lib, nullptr); }},
      {"eval lib", [&] { return FW_EvaluateConfigFile(nullptr, cmds, nullptr, 0); }},
      {"eval cmds",
       [&] {
         return FW_EvaluateConfigFile(reinterpret_cast<FWLibHandle_t>(&lib), nullptr, nullptr, 0);
       }},
      {"free", [&] { return FW_FreeConfigFile(nullptr); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << name;
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(cmds, nullptr);
}

TEST(ConfigText, FilesThatCannotBeReadGive12AndNoList) {
  TempDir dir;
  for (const std::string& path : {dir.file("missing"), dir.path()}) {
    FWLibHandle_t lib = nullptr;
    auto cmds = reinterpret_cast<FWFileHandle_t>(&lib);
    EXPECT_EQ(FW_LoadConfigFile(path.c_str(), &lib, &cmds), FW_STATUS_CANNOT_LOAD_FILE) << path;
    EXPECT_EQ(cmds, nullptr) << path;
    EXPECT_EQ(lib, nullptr) << path;
  }
}

TEST(ConfigText, AStreamClearsTheListFirstAndNamesItsSource) {
  TempDir dir;
  const std::string path = dir.file("rules");
  std::ofstream(path) << "create ruleset 'a';\n\ncreate ruleset;\n";
  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  FWLibHandle_t lib = nullptr;
  auto cmds = reinterpret_cast<FWFileHandle_t>(&lib);
  LogCapture log;
  EXPECT_EQ(FW_LoadConfigFile2(stream, "my-rules", &lib, &cmds), FW_STATUS_PARSING_ERROR);
  std::fclose(stream);
  EXPECT_EQ(cmds, nullptr);
  EXPECT_TRUE(log.contains("[ERROR] [my-rules:3]"));
}

TEST(ConfigText, SourceNamesOfStringsAndFiles) {
  TempDir dir;
  const std::string path = dir.file("rules");
  std::ofstream(path) << "\n\nxyz;\n";
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t cmds = nullptr;
  LogCapture log;
  EXPECT_EQ(FW_LoadConfigString("xyz;", &lib, &cmds), FW_STATUS_PARSING_ERROR);
  EXPECT_TRUE(log.contains("[ERROR] [<cmd>:1]"));
  EXPECT_EQ(FW_LoadConfigFile(path.c_str(), &lib, &cmds), FW_STATUS_PARSING_ERROR);
  EXPECT_TRUE(log.contains("[ERROR] [" + path + ":3]"));
  EXPECT_EQ(cmds, nullptr);
}

// The same text from a string and from a file frames the same messages, and
// a list runs as often as it is asked to (the second run's messages differ
// from the first only in their sequence numbers).
TEST(ConfigText, ListsRunIntoTheirChannelUntilFreed) {
  TempDir dir;
  const std::string rules = dir.file("rules");
  std::ofstream(rules) << kTwoRuleSets;
  FWLibHandle_t none = nullptr;
  FWFileHandle_t fromString = nullptr;
  FWFileHandle_t fromFile = nullptr;
  ASSERT_EQ(FW_LoadConfigString(kTwoRuleSets, &none, &fromString), FW_STATUS_OK);
  ASSERT_EQ(FW_LoadConfigFile(rules.c_str(), &none, &fromFile), FW_STATUS_OK);
  EXPECT_EQ(none, nullptr);

  FWLibHandle_t once = fileChannel(dir.file("once"));
  FWLibHandle_t twice = fileChannel(dir.file("twice"));
  EXPECT_EQ(FW_EvaluateConfigFile(once, fromString, nullptr, 0), FW_STATUS_OK);
  EXPECT_EQ(FW_EvaluateConfigFile(twice, fromFile, nullptr, 0), FW_STATUS_OK);
  EXPECT_EQ(FW_EvaluateConfigFile(twice, fromFile, nullptr, 0), FW_STATUS_OK);
  FW_Exit(once);
  FW_Exit(twice);
  const std::string one = contents(dir.file("once"));
  EXPECT_FALSE(one.empty());
  const std::string two = contents(dir.file("twice"));
  ASSERT_EQ(two.size(), 2 * one.size());
  EXPECT_TRUE(two.compare(0, one.size(), one) == 0);
  EXPECT_EQ(FW_FreeConfigFile(fromString), FW_STATUS_OK);
  EXPECT_EQ(FW_FreeConfigFile(fromFile), FW_STATUS_OK);
}

TEST(ConfigText, AnEmptyTextGivesAnEmptyList) {
  TempDir dir;
  FWLibHandle_t none = nullptr;
  FWFileHandle_t cmds = nullptr;
  ASSERT_EQ(FW_LoadConfigString("", &none, &cmds), FW_STATUS_OK);
  ASSERT_NE(cmds, nullptr);
  FWLibHandle_t lib = fileChannel(dir.file("out"));
  EXPECT_EQ(FW_EvaluateConfigFile(lib, cmds, nullptr, 0), FW_STATUS_OK);
  FW_Exit(lib);
  EXPECT_EQ(contents(dir.file("out")), "");
  EXPECT_EQ(FW_FreeConfigFile(cmds), FW_STATUS_OK);
}

// A config clause opens a handle of its own, which the caller then owns;
// the commands beside it still make a list, an empty one when there are none.
TEST(ConfigText, AConfigClauseGivesANewHandleAndAList) {
  TempDir dir;
  const std::string out = dir.file("out");
  const std::string texts[] = {"config file \"" + out + "\";",
                               "config file \"" + out + "\";\ncreate ruleset 'b';"};
  for (const std::string& text : texts) {
    FWLibHandle_t lib = nullptr;
    FWFileHandle_t cmds = nullptr;
    ASSERT_EQ(FW_LoadConfigString(text.c_str(), &lib, &cmds), FW_STATUS_OK) << text;
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(cmds, nullptr);
    EXPECT_EQ(FW_EvaluateConfigFile(lib, cmds, nullptr, 0), FW_STATUS_OK);
    FW_Exit(lib);
    EXPECT_EQ(contents(out).empty(), text.find("create") == std::string::npos) << text;
    EXPECT_EQ(FW_FreeConfigFile(cmds), FW_STATUS_OK);
  }
}

TEST(ConfigText, AChannelThatCannotOpenGivesItsStatusAndNoList) {
  TempDir dir;
  const std::string text = "config file \"" + dir.file("no/such/dir") + "\";\ncreate ruleset 'b';";
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t cmds = nullptr;
  const FWStatus_t status = FW_LoadConfigString(text.c_str(), &lib, &cmds);
  EXPECT_NE(status, FW_STATUS_OK);
  EXPECT_NE(status, FW_STATUS_PARSING_ERROR);
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(cmds, nullptr);
}

}  // namespace
