// Tokens far longer than the scanner's buffer: a comment is skipped and the
// line count goes on after it; a token the language cannot use is refused with
// its usual error and status, its text cut to the message's size.
#include <gtest/gtest.h>

#include <string>

#include "LangParseHarness.h"

using namespace QrelFirewall::testing;

namespace {

constexpr size_t kLong = 1 << 20;

struct LongTokenCase {
  const char* name;
  std::string text;
  FWStatus_t status;  // 0: accepted
  std::string error;  // the error line's start
};

std::vector<LongTokenCase> longTokenCases() {
  const std::string command = "create ruleset 'r';";
  return {
      {"block comment", "/*" + std::string(kLong, '\n') + "*/" + command, 0, ""},
      {"line comment", "#" + std::string(kLong, 'c') + "\r\n" + command, 0, ""},
      {"blanks", std::string(kLong, ' ') + command, 0, ""},
      {"comment then error", "/*" + std::string(kLong, '\n') + "*/\nx;", 16,
       "[ERROR] [<cmd>:" + std::to_string(kLong + 2) + "] syntax error"},
      {"string", "create ruleset '" + std::string(kLong, 's') + "';", 31,
       "[ERROR] [<cmd>:1] identifier too long - 'sss"},
      {"identifier", "create ruleset " + std::string(kLong, 'i') + ";", 31,
       "[ERROR] [<cmd>:1] identifier is too long - iii"},
      {"number", "set timeout 'dfw.ip.frag' to " + std::string(kLong, '7') + ";", 16,
       "[ERROR] [<cmd>:1] decimal integer overflows - 777"},
      {"hex number", "set timeout 'dfw.ip.frag' to 0x" + std::string(kLong, 'f') + ";", 16,
       "[ERROR] [<cmd>:1] hex integer overflows - 0xfff"},
      {"unclosed comment", command + "/*" + std::string(kLong, 'x'), 16,
       "[ERROR] [<cmd>:1] syntax error, unexpected double-quoted string"},
      {"unclosed string", "create ruleset '" + std::string(kLong, 'x'), 16,
       "[ERROR] [<cmd>:1] Unrecognized token:  '"},
  };
}

TEST(ScannerLongTokens, AreSkippedOrRefusedAsShortOnesAre) {
  for (const LongTokenCase& c : longTokenCases()) {
    const ParseOutcome outcome = parseText(c.text);
    if (c.status == 0) {
      EXPECT_EQ(outcome.result, 0) << c.name;
      ASSERT_NE(outcome.commands, nullptr) << c.name;
      EXPECT_EQ(outcome.commands->size(), 1u) << c.name;
      continue;
    }
    EXPECT_EQ(outcome.status, c.status) << c.name;
    const std::string error = onlyError(outcome);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error.substr(0, 80);
    EXPECT_LT(error.size(), 300u) << c.name;
  }
}

}  // namespace
