// The tokens of a rule statement read in place: an IPv6 address is taken only
// in the forms the scanner reads with its IPv6 rule alone, an expected
// keyword only where the scanner would find that keyword, a decimal only
// where its value cannot overflow.
#include "lang/LangRuleCursor.h"

#include <gtest/gtest.h>

#include <string>

#include "QrelFWParser.hpp"

using namespace QrelFirewall;

namespace {

struct IPv6Case {
  const char* text;
  size_t length;
};

class IPv6Lengths : public ::testing::TestWithParam<IPv6Case> {};

TEST_P(IPv6Lengths, AreTheScannersIPv6Tokens) {
  const std::string text = GetParam().text;
  EXPECT_EQ(LangIPv6Length(text.data(), text.data() + text.size()), GetParam().length) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IPv6Lengths,
    ::testing::Values(IPv6Case{"2001:db8::1 ", 11}, IPv6Case{":: ", 2}, IPv6Case{"::1;", 3},
                      IPv6Case{"fe80::,", 6}, IPv6Case{"ABCD:ef01::2}", 12},
                      IPv6Case{"1:2:3:4:5:6:7:8 ", 15}, IPv6Case{"1:2:3:4:5:6:7:: ", 15},
                      IPv6Case{"::1:2:3:4:5:6:7 ", 15},
                      // Left to the scanner's automaton.
                      IPv6Case{"1:2:3:4:5:6:7 ", 0}, IPv6Case{"1:2:3:4:5:6:7:8:9 ", 0},
                      IPv6Case{"1:2:3:4:5:6:7:8:: ", 0}, IPv6Case{"aa:bb:cc:dd:ee:ff ", 0},
                      IPv6Case{"1::2::3 ", 0}, IPv6Case{"1:::2 ", 0}, IPv6Case{"12345::1 ", 0},
                      IPv6Case{"2001:db8::/32 ", 0}, IPv6Case{"2001:db8::1-2001:db8::2 ", 0},
                      IPv6Case{"::ffff:1.2.3.4 ", 0}, IPv6Case{"2001:db8::1", 0},
                      IPv6Case{":1 ", 0}, IPv6Case{"1: ", 0}, IPv6Case{"g::1 ", 0},
                      IPv6Case{"::g ", 0}));

// The cursor over a text, which ends right after it.
struct Over {
  explicit Over(const std::string& given)
      : text(given), cursor(text.data(), text.data() + text.size()) {}
  std::string text;
  LangRuleCursor cursor;
};

TEST(LangRuleCursor, TakesAKeywordOnlyWhereTheScannerFindsIt) {
  const LangSpellings any = LangSpellingsOf(KW_ANY);
  const LangSpellings reject = LangSpellingsOf(KW_REJECT);
  EXPECT_TRUE(Over(" \tany ").cursor.take(any));
  EXPECT_TRUE(Over("ANY;").cursor.take(any));      // a case-blind keyword
  EXPECT_TRUE(Over("deny ").cursor.take(reject));  // either spelling
  EXPECT_TRUE(Over("reject ").cursor.take(reject));
  EXPECT_FALSE(Over("anything ").cursor.take(any));
  EXPECT_FALSE(Over("any:80 ").cursor.take(any));
  EXPECT_FALSE(Over("any").cursor.take(any));  // what follows is not known
  EXPECT_FALSE(Over("\nany ").cursor.take(any));
  EXPECT_FALSE(Over("Deny ").cursor.take(reject));  // this one is not case-blind

  Over over("any  deny;");
  EXPECT_TRUE(over.cursor.take(any));
  EXPECT_FALSE(over.cursor.take(any));
  EXPECT_TRUE(over.cursor.take(reject));
  EXPECT_TRUE(over.cursor.takePunct(';'));
  EXPECT_EQ(over.cursor.at(), over.text.data() + over.text.size());
}

TEST(LangRuleCursor, TakesADecimalThatCannotOverflow) {
  int64_t value = 0;
  EXPECT_TRUE(Over("0042;").cursor.takeDecimal(&value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(Over("999999999999999999 ").cursor.takeDecimal(&value));
  EXPECT_EQ(value, 999999999999999999);
  for (const char* text : {"9999999999999999999 ", "5u ", "5-6 ", "1.2.3.4 ", "12", "x "})
    EXPECT_FALSE(Over(text).cursor.takeDecimal(&value)) << text;
}

TEST(LangRuleCursor, HandsTokensWithTheirTexts) {
  Over over("'a b' 10.0.0.0/8 2001:db8::1 { 'x\ny' ");
  LangRuleToken token;
  ASSERT_TRUE(over.cursor.next(&token));
  EXPECT_TRUE(token.isString());
  EXPECT_STREQ(LangTokenText(token).c_str(), "a b");
  ASSERT_TRUE(over.cursor.next(&token));
  EXPECT_EQ(token.kind, LangQuickKind::kIPv4Cidr);
  EXPECT_STREQ(LangTokenText(token).c_str(), "10.0.0.0/8");
  ASSERT_TRUE(over.cursor.next(&token));
  EXPECT_TRUE(token.ipv6);
  EXPECT_STREQ(LangTokenText(token).c_str(), "2001:db8::1");
  ASSERT_TRUE(over.cursor.next(&token));
  EXPECT_TRUE(token.isPunct('{'));
  EXPECT_FALSE(over.cursor.next(&token));  // a line end inside a quoted text
}

TEST(LangRuleCursor, AWordThatSpellsAKeywordIsNoName) {
  LangRuleToken token;
  Over keyword("port ");
  ASSERT_TRUE(keyword.cursor.next(&token));
  EXPECT_FALSE(token.isString());
  Over name("ports ");
  ASSERT_TRUE(name.cursor.next(&token));
  EXPECT_TRUE(token.isString());
}

}  // namespace
