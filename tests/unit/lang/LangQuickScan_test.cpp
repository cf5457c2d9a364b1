// The quick path's answers: which tokens it takes, where they end, and what
// it leaves to the automaton.  That the tokens it takes are the automaton's
// own is shown by ScannerTokens_test.
#include "lang/LangQuickScan.h"

#include <gtest/gtest.h>

#include <string>

using namespace QrelFirewall;

namespace {

struct QuickCase {
  std::string text;
  LangQuickKind kind;
  size_t length;
};

class LangQuickScanCases : public ::testing::TestWithParam<QuickCase> {};

TEST_P(LangQuickScanCases, TakesTheTokenOrLeavesIt) {
  const std::string& text = GetParam().text;
  const LangQuickToken token = LangQuickScan(text.data(), text.data() + text.size());
  EXPECT_EQ(token.kind, GetParam().kind) << text;
  EXPECT_EQ(token.length, GetParam().length) << text;
}

using K = LangQuickKind;

INSTANTIATE_TEST_SUITE_P(
    Tokens, LangQuickScanCases,
    ::testing::Values(QuickCase{"{ rule", K::kPunct, 1}, QuickCase{"; ", K::kPunct, 1},
                      QuickCase{"protocol tcp", K::kWord, 8}, QuickCase{"SYN,", K::kWord, 3},
                      QuickCase{"inet6;", K::kWord, 5}, QuickCase{"65535 ", K::kDecimal, 5},
                      QuickCase{"7}", K::kDecimal, 1}, QuickCase{"100-200 ", K::kRange, 7},
                      QuickCase{"10.1.2.3 ", K::kIPv4, 8}, QuickCase{"999.1.1.1\n", K::kIPv4, 9},
                      QuickCase{"10.0.0.0/24 ", K::kIPv4Cidr, 11},
                      QuickCase{"10.0.0.0/8;", K::kIPv4Cidr, 10},
                      QuickCase{"'set 9' x", K::kQuoted, 7}, QuickCase{"\"it's\"", K::kQuoted, 6},
                      QuickCase{"'a\nb'", K::kQuoted, 5}, QuickCase{"''", K::kQuoted, 2}));

INSTANTIATE_TEST_SUITE_P(
    LeftToTheAutomaton, LangQuickScanCases,
    ::testing::Values(
        // The last byte before the limit could be followed by more.
        QuickCase{"protocol", K::kNone, 0}, QuickCase{"65535", K::kNone, 0},
        QuickCase{"10.1.2.3", K::kNone, 0}, QuickCase{"'open", K::kNone, 0},
        // Another rule could go on past the word or the number.
        QuickCase{"any:80 ", K::kNone, 0}, QuickCase{"fe80::1 ", K::kNone, 0},
        QuickCase{"my-set ", K::kNone, 0}, QuickCase{"a.b ", K::kNone, 0},
        QuickCase{"x/24 ", K::kNone, 0}, QuickCase{"_x ", K::kNone, 0},
        QuickCase{"0x1F ", K::kNone, 0}, QuickCase{"1UL ", K::kNone, 0},
        QuickCase{"1:2 ", K::kNone, 0}, QuickCase{"1-2-3 ", K::kNone, 0},
        QuickCase{"1- ", K::kNone, 0},
        QuickCase{"12345678-1234-1234-1234-123456789abc.2 ", K::kNone, 0},
        QuickCase{"1.2.3 ", K::kNone, 0}, QuickCase{"1.2.3.4.5 ", K::kNone, 0},
        QuickCase{"1.2.3.4567 ", K::kNone, 0}, QuickCase{"1234.1.1.1 ", K::kNone, 0},
        QuickCase{"10.0.0.1/123 ", K::kNone, 0}, QuickCase{"10.0.0.1/ ", K::kNone, 0},
        QuickCase{"1.2.3.4-5 ", K::kNone, 0}, QuickCase{"10.0.0.1:443 ", K::kNone, 0},
        QuickCase{"word' ", K::kNone, 0}, QuickCase{"5# ", K::kNone, 0},
        // Neither too long a name nor a NUL inside quotes is its to report.
        QuickCase{std::string(256, 'w') + " ", K::kNone, 0},
        QuickCase{"'" + std::string(256, 'q') + "'", K::kNone, 0},
        QuickCase{std::string("'a\0b' ", 6), K::kNone, 0},
        // Tokens the quick path never starts.
        QuickCase{"-5 ", K::kNone, 0}, QuickCase{"/* c */", K::kNone, 0},
        QuickCase{"# c\n", K::kNone, 0}, QuickCase{"::1 ", K::kNone, 0},
        QuickCase{"! ", K::kNone, 0}, QuickCase{"", K::kNone, 0}));

TEST(LangQuickScan, ReadsNothingAtOrPastTheLimit) {
  // The bytes past the limit would make a longer token: they are not read.
  const std::string text = "rule 10.1.2.3 'set'";
  const char* at = text.data();
  EXPECT_EQ(LangQuickScan(at, at + 4).kind, K::kNone);
  EXPECT_EQ(LangQuickScan(at + 5, at + 12).kind, K::kNone);
  EXPECT_EQ(LangQuickScan(at + 14, at + 18).kind, K::kNone);
  EXPECT_EQ(LangQuickScan(at + 14, at + 19).kind, K::kQuoted);
}

}  // namespace
