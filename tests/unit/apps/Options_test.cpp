// The option handling every command shares: -h, an unknown option, an
// option without its argument, and the verdicts a command gives its values.
#include "Options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apps/CommandArgs_testutil.h"

using namespace Qrelioctl;

namespace {

const char kUsage[] = "usage of %s %s\n";

const option kLong[] = {{"help", no_argument, nullptr, 'h'},
                        {"agent", required_argument, nullptr, 'a'},
                        {"quiet", no_argument, nullptr, 'q'},
                        {nullptr, 0, nullptr, 0}};

struct Parse {
  std::optional<int> status;
  std::string taken;  // "a=v q" : each option the command saw, with its value
  std::string out, err;
};

// Parses with "ha:q" (and the long forms when asked); the command refuses
// the value "bad" and fails on "fail" with its own message.
Parse parse(const std::vector<std::string>& words, bool withLong = false) {
  Args args(words);
  OptionLoop options(args.argc(), args.argv(), "ha:q", kUsage, withLong ? kLong : nullptr);
  Parse r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = options.run([&](int option, const char* value) {
    r.taken += r.taken.empty() ? "" : " ";
    r.taken += static_cast<char>(option);
    if (value != nullptr) r.taken += std::string("=") + value;
    if (value != nullptr && std::string(value) == "bad") return OptionVerdict::Refused;
    if (value != nullptr && std::string(value) == "fail") {
      std::fprintf(stderr, "ERROR: failed\n");
      return OptionVerdict::Failed;
    }
    return OptionVerdict::Taken;
  });
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

struct Case {
  std::vector<std::string> words;
  bool withLong;
  std::optional<int> status;
  std::string taken, out, err;
};

TEST(OptionLoop, SharedTreatmentOfHelpUnknownAndMissingArguments) {
  const std::string usage = "usage of prog cmd\n";
  const Case cases[] = {
      // Every option taken: the command goes on.
      {{"prog", "cmd", "-a", "v", "-q"}, false, std::nullopt, "a=v q", "", ""},
      {{"prog", "cmd"}, false, std::nullopt, "", "", ""},
      // -h wherever it stands: the usage and success, nothing after it read.
      {{"prog", "cmd", "-h", "-a", "v"}, false, 0, "", usage, ""},
      {{"prog", "cmd", "-q", "-h", "-x"}, false, 0, "q", usage, ""},
      {{"prog", "cmd", "--help"}, true, 0, "", usage, ""},
      // Unknown option, or one without its argument: getopt's line, the usage.
      {{"prog", "cmd", "-x"}, false, 1, "", usage, "prog: invalid option -- 'x'\n"},
      {{"prog", "cmd", "-a"}, false, 1, "", usage, "prog: option requires an argument -- 'a'\n"},
      {{"prog", "cmd", "--agent"},
       true,
       1,
       "",
       usage,
       "prog: option '--agent' requires an argument\n"},
      {{"prog", "cmd", "--agent=v", "--quiet"}, true, std::nullopt, "a=v q", "", ""},
      // A value the command refuses: the usage; one it fails on: its message only.
      {{"prog", "cmd", "-a", "bad", "-q"}, false, 1, "a=bad", usage, ""},
      {{"prog", "cmd", "-a", "fail", "-q"}, false, 1, "a=fail", "", "ERROR: failed\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    Parse r = parse(c.words, c.withLong);
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_EQ(r.taken, c.taken) << line;
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, c.err) << line;
  }
}

// getopt moves the command word, a non-option, while it parses: the usage
// still names it, and a second parse in the same process starts afresh.
TEST(OptionLoop, UsageNamesTheCommandWordAfterGetoptPermutedIt) {
  EXPECT_EQ(parse({"prog", "first", "extra", "-q", "-a"}).out, "usage of prog first\n");
  EXPECT_EQ(parse({"prog", "second", "-h"}).out, "usage of prog second\n");
}

}  // namespace
