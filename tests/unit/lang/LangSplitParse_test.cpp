// A large script file parsed in parts on several threads comes out as the
// same parse of the whole text: commands, configuration, status and every
// log line in order; and a script that does not split cleanly is parsed
// whole, with nothing of the split attempt logged.
#include "lang/LangSplitParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangDefaultPort.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

const std::string kVnic = "12345678-1234-1234-1234-123456789abc";

// Parts of a few hundred bytes, four at most, whatever the machine.
class SmallParts {
 public:
  explicit SmallParts(size_t heldLogBytes = LogHold::kDefaultLimit)
      : mBytes(LangSplitMinPartBytes()),
        mParts(LangSplitMaxParts()),
        mHeld(LangSplitHeldLogBytes()) {
    LangSetSplitLimits(256, 4, heldLogBytes);
  }
  ~SmallParts() { LangSetSplitLimits(mBytes, mParts, mHeld); }

 private:
  size_t mBytes;
  size_t mParts;
  size_t mHeld;
};

// A ruleset of three rules whose first has an address range: its address
// set comes out as a command of its own, with an INFO line.
std::string Ruleset(int n) {
  const std::string id = std::to_string(n);
  return "create ruleset 'rs" + id + "' with {\n" + "  rule " + id +
         "1 at 1 in protocol tcp from 10.1." + std::to_string(n % 250) + ".1-10.1." +
         std::to_string(n % 250) + ".9 to any port 80 accept;\n" + "  rule " + id +
         "2 at 2 out protocol udp from ip 10.2.0." + std::to_string(n % 250) +
         " to any port { 53, 123 } drop;\n" + "  rule " + id +
         "3 at 3 inout protocol any from any to 2001:db8::" + id + " reject;\n" + "};\n";
}

std::string Rulesets(int from, int to) {
  std::string text;
  for (int n = from; n < to; ++n) text += Ruleset(n);
  return text;
}

// The text in a file of its own, opened for reading from its start.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    char path[] = "/tmp/split-parse-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    mPath = path;
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  ~ScriptFile() { unlink(mPath.c_str()); }
  FILE* open() const { return std::fopen(mPath.c_str(), "r"); }

 private:
  std::string mPath;
};

std::vector<std::string> CommandTexts(const ParseOutcome& outcome) {
  std::vector<std::string> texts;
  if (outcome.commands == nullptr) return texts;
  for (size_t i = 0; i < outcome.commands->size(); ++i)
    texts.push_back(outcome.commands->at(i)->toString());
  return texts;
}

void ExpectSameParse(const ParseOutcome& file, const ParseOutcome& whole) {
  EXPECT_EQ(file.result, whole.result);
  EXPECT_EQ(file.status, whole.status);
  EXPECT_EQ(file.threw, whole.threw);
  EXPECT_EQ(CommandTexts(file), CommandTexts(whole));
  EXPECT_EQ(file.configSet, whole.configSet);
  EXPECT_EQ(file.configText, whole.configText);
  EXPECT_EQ(file.lines, whole.lines);
}

// Whether the file splits, with what the split gave dropped.
bool Splits(const ScriptFile& file) {
  FILE* stream = file.open();
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  const bool split = LangParseFileSplit(stream, "script", &list, &config);
  delete list;
  delete config;
  std::fclose(stream);
  return split;
}

ParseOutcome ParseFile(const ScriptFile& file) {
  FILE* stream = file.open();
  ParseOutcome outcome = parseStream(stream, "script");
  std::fclose(stream);
  return outcome;
}

struct SplitCase {
  const char* name;
  std::string text;
  bool splits;
};

TEST(LangSplitParse, AFileComesOutAsTheParseOfItsWholeText) {
  SmallParts small;
  const std::string defaultAgent = "config default agent 'fw2' and vnic " + kVnic + ".004;\n";
  // Every line that could be a cut sits inside a comment or a quoted text:
  // a part that ends there is refused and the file is parsed whole.
  std::string commented, quoted;
  for (int n = 0; n < 40; ++n) {
    commented += "create ruleset 'c" + std::to_string(n) + "'; # no cut here\n" +
                 "/* old;\ncreate ruleset 'gone'; */\n";
    quoted += "enable 'f" + std::to_string(n) + ";\ncreate ruleset' strict; # nor here\n";
  }
  const std::vector<SplitCase> cases = {
      {"commands and ranges in every part", "config file '/tmp/a';\n" + Rulesets(0, 40), true},
      {"the last configuration clause wins",
       "config file '/tmp/a';\n" + Rulesets(0, 20) + "config file '/tmp/b' save to '/tmp/c';\n" +
           Rulesets(20, 40),
       true},
      {"a later part sets the default agent", Rulesets(0, 20) + defaultAgent + Rulesets(20, 40),
       false},
      {"a later part sets a default port under the agent a parse starts with",
       Rulesets(0, 20) + "config default agent 'ostrel-sfw' and vnic " + kVnic + ".004;\n" +
           Rulesets(20, 40),
       false},
      {"a syntax error in a later part",
       Rulesets(0, 30) + "create ruleset 'x' wiht;\n" + Rulesets(30, 40), false},
      {"a lexical error in a later part",
       Rulesets(0, 30) + "create ruleset 'x' ! ;\n" + Rulesets(30, 40), false},
      {"cuts inside comments", commented, false},
      {"cuts inside quoted texts", quoted, false},
      {"nothing to cut at", "# " + std::string(4000, 'x') + "\n", false},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptFile file(c.text);
    EXPECT_EQ(Splits(file), c.splits);
    ExpectSameParse(ParseFile(file), parseText(c.text, "script"));
  }
}

// A part that logs more than a hold keeps would have lost lines: the file is
// parsed whole and every line goes out.
TEST(LangSplitParse, APartThatLogsMoreThanItMayHoldIsParsedWhole) {
  const std::string text = Rulesets(0, 40);
  ScriptFile file(text);
  {
    SmallParts small(1000);
    EXPECT_TRUE(Splits(file));
  }
  SmallParts small(100);
  EXPECT_FALSE(Splits(file));
  const ParseOutcome outcome = ParseFile(file);
  EXPECT_EQ(outcome.lines.size(), 40u);
  ExpectSameParse(outcome, parseText(text, "script"));
}

TEST(LangSplitParse, AnErrorIsReportedOnceWithItsLine) {
  SmallParts small;
  const std::string text = Rulesets(0, 30) + "create ruleset 'x' wiht;\n" + Rulesets(30, 40);
  ScriptFile file(text);
  const ParseOutcome outcome = ParseFile(file);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(onlyError(outcome),
            "[ERROR] [script:151] syntax error, unexpected double-quoted string, expecting ;");
  EXPECT_EQ(outcome.commands, nullptr);
}

// The stream is left at its end, and the default designator published is
// the one the parse began with, whatever an earlier parse published.
TEST(LangSplitParse, ASplitParseEndsAsOneParseDoes) {
  SmallParts small;
  const std::string text = Rulesets(0, 40);
  ScriptFile file(text);
  ASSERT_EQ(parseText("config default agent 'fw2' and vnic " + kVnic + ".004;").result, 0);
  ASSERT_EQ(LangReadDefaultPort().agent(), "fw2");
  ASSERT_TRUE(Splits(file));
  FILE* stream = file.open();
  const ParseOutcome outcome = parseStream(stream, "script");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(ftello(stream), static_cast<off_t>(text.size()));
  std::fclose(stream);
  EXPECT_EQ(LangReadDefaultPort().agent(), "ostrel-sfw");
  EXPECT_EQ(LangReadDefaultPort().type(), 0u);
}

TEST(LangSplitParse, AStreamAlreadyReadFromOrATracedParseIsParsedWhole) {
  SmallParts small;
  const std::string first = "config file '/tmp/a';\n";
  const std::string rest = Rulesets(0, 40);
  ScriptFile file(first + rest);

  // The stream has buffered the rest of the text: it is read from there.
  FILE* stream = file.open();
  char line[64];
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  EXPECT_FALSE(LangParseFileSplit(stream, "script", &list, &config));
  ExpectSameParse(parseStream(stream, "script"), parseText(rest, "script"));
  std::fclose(stream);

  ScopedLevel tracing(FW_LOG_LEXER, 1);
  EXPECT_FALSE(Splits(file));
}

}  // namespace
