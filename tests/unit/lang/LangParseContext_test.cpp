// Text as the scanner reads it: in memory, of a given length or up to a NUL
// found while copying; or a part of an open file.
#include "lang/LangParseContext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

std::vector<std::string> reads(LangParseContext& context, size_t room) {
  std::vector<std::string> chunks;
  std::string buffer(room + 1, '#');
  for (int guard = 0; guard < 1000; ++guard) {
    const size_t got = context.readInput(buffer.data(), room);
    EXPECT_LE(got, room);
    if (got == 0) break;
    chunks.emplace_back(buffer.data(), got);
  }
  // The end stays the end.
  EXPECT_EQ(context.readInput(buffer.data(), room), 0u);
  return chunks;
}

TEST(LangParseContextInput, UpToANulReadsWhatItsLengthWouldGive) {
  const std::string texts[] = {
      std::string(),       "a", "abcde", std::string("ab\0cd", 5), std::string(100, 'x'),
      std::string(64, 'y')};
  for (const std::string& text : texts) {
    for (size_t room : {1, 3, 5, 7, 64, 1000}) {
      LangParseContext byLength;
      byLength.setInput(text.c_str(), std::strlen(text.c_str()));
      LangParseContext upToNul;
      upToNul.setInputUpToNul(text.c_str());
      EXPECT_EQ(reads(upToNul, room), reads(byLength, room)) << text.size() << " " << room;
    }
  }
}

// A part of a file reads its bytes; one the file no longer holds whole, or
// one told to stop, ends early and says so.
TEST(LangParseContextInput, AFilePartReadsItsBytesOrSaysItEndedEarly) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string text = "0123456789abcdefghij";
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  ASSERT_EQ(std::fflush(file), 0);
  const int fd = fileno(file);
  auto joined = [](const std::vector<std::string>& chunks) {
    std::string all;
    for (const std::string& chunk : chunks) all += chunk;
    return all;
  };
  struct Case {
    off_t begin, end;
    bool stop;
    std::string read;
    bool failed;
  };
  const Case cases[] = {
      {0, 20, false, text, false},        {5, 12, false, "56789ab", false},
      {12, -1, false, "cdefghij", false}, {20, -1, false, "", false},
      {15, 30, false, "fghij", true},     {0, 20, true, "", true},
  };
  for (const Case& c : cases) {
    for (size_t room : {1, 3, 64}) {
      std::atomic<bool> stop{c.stop};
      LangParseContext context;
      context.setInputFromFile(fd, c.begin, c.end, &stop);
      EXPECT_EQ(joined(reads(context, room)), c.read) << c.begin << " " << c.end << " " << room;
      EXPECT_EQ(context.inputFailed(), c.failed) << c.begin << " " << c.end << " " << room;
    }
  }
  // A stop asked for between reads ends the input at the next one.
  std::atomic<bool> stop{false};
  LangParseContext context;
  context.setInputFromFile(fd, 0, 20, &stop);
  char buffer[4];
  EXPECT_EQ(context.readInput(buffer, sizeof buffer), 4u);
  stop = true;
  EXPECT_EQ(context.readInput(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(context.inputFailed());
  std::fclose(file);
}

struct Parsed {
  int result;
  FWStatus_t status;
  std::string commands;
  std::vector<std::string> lines;
};

Parsed parse(const std::string& text, bool upToNul) {
  testing::LogCapture capture;
  FWParseError_t record{};
  FWStatus_t status = 0;
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  const int result =
      upToNul ? LangParseText(text.c_str(), "<cmd>", &status, &list, &config, &record)
              : LangParseBytes(text.data(), text.size(), "<cmd>", &status, &list, &config, &record);
  Parsed parsed{result, status, list ? list->toString() : "", capture.lines()};
  delete list;
  delete config;
  return parsed;
}

// Scripts several scan buffers long, so that tokens meet the end of a read,
// and one that fails on its last line.
TEST(LangParseContextInput, ALongScriptParsesAlikeEitherWay) {
  std::string script = "create ruleset 'long' with {\n";
  for (int i = 1; i <= 3000; ++i) {
    script += "  rule " + std::to_string(i) + " at " + std::to_string(i) +
              " in protocol tcp from ip 10.0." + std::to_string(i % 250) + ".1 to addrset 'set" +
              std::to_string(i % 7) + "' port " + std::to_string(1000 + i) + " accept;\n";
  }
  script += "};\n";
  ASSERT_GT(script.size(), size_t{3} * 64 * 1024);
  for (const std::string& text : {script, script + "rule !;\n"}) {
    const Parsed upToNul = parse(text, true);
    const Parsed byLength = parse(text, false);
    EXPECT_EQ(upToNul.result, byLength.result);
    EXPECT_EQ(upToNul.status, byLength.status);
    EXPECT_EQ(upToNul.commands, byLength.commands);
    EXPECT_EQ(upToNul.lines, byLength.lines);
  }
  EXPECT_EQ(parse(script, true).result, 0);
  EXPECT_NE(parse(script + "rule !;\n", true).result, 0);
}

}  // namespace
}  // namespace QrelFirewall
