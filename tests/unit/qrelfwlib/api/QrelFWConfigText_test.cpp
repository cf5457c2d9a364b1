// The rule-text entry points: loading from a string, a stream and a file,
// running the list into a file channel, freeing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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
      {"eval cmds",
       [&] {
         return FW_EvaluateConfigFile(reinterpret_cast<FWLibHandle_t>(&lib), nullptr, nullptr, 0);
       }},
      {"free", [&] { return FW_FreeConfigFile(nullptr); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << name;
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(cmds, nullptr);
  // As for every entry point that takes a handle: a missing one is 2.
  EXPECT_EQ(FW_EvaluateConfigFile(nullptr, cmds, nullptr, 0), FW_STATUS_INVALID_LIB_HANDLE);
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

// A config clause opens a handle of its own, which the caller then owns; the
// commands beside it make a list, an empty one when there are none, from a
// string and from a stream alike.  The empty list runs to 0 and sends nothing.
TEST(ConfigText, AConfigClauseGivesANewHandleAndAList) {
  TempDir dir;
  const std::string out = dir.file("out");
  const std::string texts[] = {"config file \"" + out + "\";",
                               "config file \"" + out + "\";\ncreate ruleset 'b';"};
  for (const std::string& text : texts) {
    const bool alone = text.find("create") == std::string::npos;
    for (const bool fromStream : {false, true}) {
      FWLibHandle_t lib = nullptr;
      FWFileHandle_t untouched = reinterpret_cast<FWFileHandle_t>(&lib);
      FWFileHandle_t cmds = untouched;
      if (fromStream) {
        FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        ASSERT_EQ(FW_LoadConfigFile2(stream, "s", &lib, &cmds), FW_STATUS_OK) << text;
        std::fclose(stream);
      } else {
        ASSERT_EQ(FW_LoadConfigString(text.c_str(), &lib, &cmds), FW_STATUS_OK) << text;
      }
      ASSERT_NE(lib, nullptr);
      ASSERT_NE(cmds, untouched);
      ASSERT_NE(cmds, nullptr);
      EXPECT_EQ(FW_EvaluateConfigFile(lib, cmds, nullptr, 0), FW_STATUS_OK);
      FW_Exit(lib);
      EXPECT_EQ(contents(out).empty(), alone) << text;
      EXPECT_EQ(FW_FreeConfigFile(cmds), FW_STATUS_OK);
      std::remove(out.c_str());
    }
  }
}

TEST(ConfigText, AStringThatFailsLeavesTheListPointerAsItWas) {
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t untouched = reinterpret_cast<FWFileHandle_t>(&lib);
  FWFileHandle_t cmds = untouched;
  EXPECT_EQ(FW_LoadConfigString("create ruleset;", &lib, &cmds), FW_STATUS_PARSING_ERROR);
  EXPECT_EQ(cmds, untouched);
  EXPECT_EQ(lib, nullptr);
}

// A file is loaded through the stream entry point, whose entry and exit lines
// come between its own; the configuration is deleted once its channel opened,
// before the list is handed out.
TEST(ConfigText, AFileGoesThroughTheStreamEntryPoint) {
  TempDir dir;
  const std::string rules = dir.file("rules");
  std::ofstream(rules) << "config file \"" << dir.file("out") << "\";\ncreate ruleset 'b';\n";
  ScopedLevel api(QrelFirewall::FW_LOG_API, 1);
  LogCapture log;
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t cmds = nullptr;
  ASSERT_EQ(FW_LoadConfigFile(rules.c_str(), &lib, &cmds), FW_STATUS_OK);
  std::vector<std::string> lines;
  for (const std::string& line : log.lines())
    if (line.rfind("[DEBUG(api)]", 0) == 0) lines.push_back(line);
  const std::vector<std::string> expected = {
      "[DEBUG(api)] FW_LoadConfigFile.\n",
      "[DEBUG(api)] opened config file " + rules + "\n",
      "[DEBUG(api)] FW_LoadConfigFile2.\n",
      "[DEBUG(api)] loading new IO channel from config file.\n",
      "[DEBUG(api)] delete cmd list/config\n",
      "[DEBUG(api)] obtained config file handle.\n",
      "[DEBUG(api)] FW_LoadConfigFile2: ok\n",
      "[DEBUG(api)] FW_LoadConfigFile: ok\n",
  };
  // The channel's opening logs lines of its own in between.
  std::vector<std::string> seen;
  for (const std::string& line : lines)
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  EXPECT_EQ(seen, expected);
  FW_Exit(lib);
  FW_FreeConfigFile(cmds);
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

// A stream whose bytes come from `produce` (which answers -1 with errno set
// for a failed read); counts what it delivered.
class MadeStream {
 public:
  explicit MadeStream(std::function<ssize_t(char*, size_t)> produce)
      : mProduce(std::move(produce)) {
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
      auto* self = static_cast<MadeStream*>(cookie);
      const ssize_t got = self->mProduce(buffer, size);
      if (got > 0) self->mDelivered += static_cast<size_t>(got);
      return got;
    };
    mFile = fopencookie(this, "r", io);
  }
  ~MadeStream() { std::fclose(mFile); }
  FILE* file() const { return mFile; }
  size_t delivered() const { return mDelivered; }

 private:
  std::function<ssize_t(char*, size_t)> mProduce;
  size_t mDelivered = 0;
  FILE* mFile = nullptr;
};

// Serves `text` once, then `tail` over and over (or the end when it is empty).
std::function<ssize_t(char*, size_t)> textThen(std::string text, std::string tail) {
  return [text = std::move(text), tail = std::move(tail), at = size_t{0}](
             char* buffer, size_t size) mutable -> ssize_t {
    size_t count = 0;
    while (count < size) {
      if (at == text.size()) {
        if (tail.empty()) break;
        text = tail;
        at = 0;
      }
      const size_t step = std::min(size - count, text.size() - at);
      std::memcpy(buffer + count, text.data() + at, step);
      at += step;
      count += step;
    }
    return static_cast<ssize_t>(count);
  };
}

TEST(ConfigTextStream, AReadErrorGives12AndNoListAndNoParseError) {
  bool served = false;
  MadeStream stream([&](char* buffer, size_t size) -> ssize_t {
    const char text[] = "create ruleset 'a';\ncreate rule";
    if (served || size < sizeof text) {
      errno = EIO;
      return -1;
    }
    served = true;
    std::memcpy(buffer, text, sizeof text - 1);
    return sizeof text - 1;
  });
  ScopedLevel api(QrelFirewall::FW_LOG_API, 1);
  LogCapture log;
  FWLibHandle_t lib = nullptr;
  FWFileHandle_t cmds = reinterpret_cast<FWFileHandle_t>(&lib);
  EXPECT_EQ(FW_LoadConfigFile2(stream.file(), "s", &lib, &cmds), FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(cmds, nullptr);
  EXPECT_EQ(lib, nullptr);
  EXPECT_TRUE(log.contains("[DEBUG(api)] failed to read config file s - 5\n"));
  EXPECT_FALSE(log.contains("[ERROR]"));
}

// An endless stream is parsed as it comes: the first byte the language
// refuses ends the parse, a few buffers in.
TEST(ConfigTextStream, AnEndlessStreamStopsAtTheFirstRefusedByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"create ruleset 'a';\n# filler\n!", "create ruleset 'b';\n"},
      {"create ruleset 'a';\n", std::string(1000, '\0')},
  };
  for (const auto& [text, tail] : cases) {
    MadeStream stream(textThen(text, tail));
    FWLibHandle_t lib = nullptr;
    FWFileHandle_t cmds = nullptr;
    EXPECT_EQ(FW_LoadConfigFile2(stream.file(), "s", &lib, &cmds), FW_STATUS_PARSING_ERROR);
    EXPECT_EQ(cmds, nullptr);
    EXPECT_LT(stream.delivered(), 64u * 1024);
  }
}

// Reading by buffers changes nothing the parse makes: the same text from a
// string and from a stream gives the same status and, for an error, the same
// line.  Tokens that outgrow the stream's buffer or straddle its refills are
// among them.
TEST(ConfigTextStream, AStreamParsesAsTheSameString) {
  const std::string command =
      "create ruleset 'r' with { rule 1 in protocol tcp from any to any accept; };\n";
  std::string many;
  while (many.size() < 100000) many += command;
  const std::string texts[] = {
      many,
      "/*" + std::string(200000, '*') + "\n*/\n" + command + "create ruleset;",
      "#" + std::string(300000, 'c') + "\r\n" + command + "bad!",
      "create ruleset '" + std::string(40000, 'n') + "';",
      "create ruleset '" + std::string(40000, 'n'),
      std::string(20000, ' ') + "\n\n" + std::string(50000, '7') + ";",
      std::string(16383, ' ') + command + std::string(16380, '\n') + command + "x",
      "/*" + std::string(100000, 'x'),
  };
  for (const std::string& text : texts) {
    FWLibHandle_t lib = nullptr;
    FWFileHandle_t fromString = nullptr;
    LogCapture stringLog;
    const FWStatus_t stringStatus = FW_LoadConfigString(text.c_str(), &lib, &fromString);
    const std::vector<std::string> stringLines = stringLog.lines();
    MadeStream stream(textThen(text, ""));
    FWFileHandle_t fromStream = nullptr;
    LogCapture streamLog;
    const FWStatus_t streamStatus = FW_LoadConfigFile2(stream.file(), "<cmd>", &lib, &fromStream);
    EXPECT_EQ(streamStatus, stringStatus) << text.substr(0, 40);
    EXPECT_EQ(streamLog.lines(), stringLines) << text.substr(0, 40);
    EXPECT_EQ(fromStream == nullptr, fromString == nullptr);
    FW_FreeConfigFile(fromString);
    FW_FreeConfigFile(fromStream);
  }
}

}  // namespace
