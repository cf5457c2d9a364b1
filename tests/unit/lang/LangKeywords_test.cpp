// Keyword lookup: whole words only, case-blind only where the language says
// so, for every length the table holds.
#include "lang/LangKeywords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "QrelFWParser.hpp"

using namespace QrelFirewall;

namespace {

int tokenOf(const std::string& word) {
  // Copied to a block of its own size, so that a read past the word's end
  // is caught by the address checker.
  auto copy = std::make_unique<char[]>(word.size());
  std::memcpy(copy.get(), word.data(), word.size());
  const LangKeyword* keyword = LangFindKeyword(copy.get(), word.size());
  return keyword != nullptr ? keyword->token : -1;
}

struct KeywordCase {
  const char* word;
  int token;
};

class LangKeywordCases : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(LangKeywordCases, FindsWholeKeywordsOnly) {
  EXPECT_EQ(tokenOf(GetParam().word), GetParam().token) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(
    Words, LangKeywordCases,
    ::testing::Values(
        KeywordCase{"in", KW_IN}, KeywordCase{"NS", KW_NS}, KeywordCase{"ip", KW_IP},
        KeywordCase{"any", KW_ANY}, KeywordCase{"ANY", KW_ANY}, KeywordCase{"aNy", KW_ANY},
        KeywordCase{"SYN", KW_SYN}, KeywordCase{"rule", KW_RULE}, KeywordCase{"inet6", KW_INET6},
        KeywordCase{"accept", KW_PASS}, KeywordCase{"pass", KW_PASS},
        KeywordCase{"Oracle", KW_ORACLE}, KeywordCase{"addrset", KW_ADDRSET},
        KeywordCase{"protocol", KW_PROTOCOL}, KeywordCase{"stateless", KW_STATELESS},
        KeywordCase{"connections", KW_CONNECTION},
        KeywordCase{"tcp-conn-balance", KW_TCP_CONN_BALANCE},
        // Case-sensitive keywords in another case, one byte off anywhere,
        // prefixes and longer words are names.
        KeywordCase{"IN", -1}, KeywordCase{"syn", -1}, KeywordCase{"Rule", -1},
        KeywordCase{"rulE", -1}, KeywordCase{"Protocol", -1}, KeywordCase{"protocoL", -1},
        KeywordCase{"protoXol", -1}, KeywordCase{"inet7", -1}, KeywordCase{"accepT", -1},
        KeywordCase{"tcp-conn-balancE", -1}, KeywordCase{"tcp-conn-Balance", -1},
        KeywordCase{"an", -1}, KeywordCase{"anyy", -1}, KeywordCase{"a", -1},
        KeywordCase{"tcp-conn-balances", -1}, KeywordCase{"any_", -1}, KeywordCase{"n_t", -1}));

}  // namespace
