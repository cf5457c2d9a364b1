// The tokens of a rule statement read in place (LangQuickRule.h): a cursor
// over the scanner's buffer that takes the tokens the scanner's quick scan
// takes, an IPv6 address besides, and an expected keyword checked in place.
// Only blanks may lie between tokens; anything else, and the end of the
// bytes given, is no token here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lang/LangFacts.h"
#include "lang/LangKeywords.h"
#include "lang/LangQuickScan.h"

namespace QrelFirewall {

// The length of an IPv6 address at `at` that the scanner reads with its
// IPv6 rule alone, or 0.  Taken: groups of one to four hex digits joined by
// ':', eight of them, or at most seven around one "::", then a byte that
// ends a token.  Of the scanner's other rules none goes past such a byte,
// the only one that could match the same bytes (an Ethernet address: six
// groups and no "::") comes first and is not taken, and the rest match
// less; a prefix, a range or an embedded IPv4 address is left alone.
size_t LangIPv6Length(const char* at, const char* limit);

struct LangRuleToken {
  LangQuickKind kind = LangQuickKind::kNone;
  bool ipv6 = false;  // an IPv6 address, which the quick scan leaves alone
  const char* text = nullptr;
  size_t length = 0;

  bool isPunct(char c) const { return kind == LangQuickKind::kPunct && text[0] == c; }
  // A name: a word that spells no keyword, or a quoted text.
  bool isString() const {
    return kind == LangQuickKind::kQuoted ||
           (kind == LangQuickKind::kWord && LangFindKeyword(text, length) == nullptr);
  }
};

// Where one keyword is expected it is checked in place: a word of letters
// and digits that spells it and ends where a token ends is what the quick
// scan would find there, and the keyword the lookup would give.
class LangRuleCursor {
 public:
  LangRuleCursor(const char* at, const char* limit) : mAt(at), mLimit(limit) {}

  bool take(const LangSpellings& keyword) {
    skipBlanks();
    return takeSpelling(keyword.first) || takeSpelling(keyword.second);
  }

  bool takePunct(char c) {
    skipBlanks();
    if (mAt >= mLimit || *mAt != c) return false;
    ++mAt;
    return true;
  }

  // A decimal token; its value as the scanner's conversion gives it (as
  // many digits as nothing can overflow; longer ones are not taken).
  bool takeDecimal(int64_t* value) {
    skipBlanks();
    const char* p = mAt;
    int64_t number = 0;
    while (p < mLimit && p - mAt < kLangSafeDecimalDigits && *p >= '0' && *p <= '9')
      number = number * 10 + (*p++ - '0');
    // A digit more ends no token.
    if (p == mAt || p >= mLimit || !LangQuickScanDetail::endsToken(*p)) return false;
    *value = number;
    mAt = p;
    return true;
  }

  // Any token the quick scan takes, and an IPv6 address; false at anything
  // else and at the end of the bytes.
  bool next(LangRuleToken* token) {
    skipBlanks();
    LangQuickToken quick = LangQuickScanInline(mAt, mLimit);
    token->ipv6 = false;
    if (quick.kind == LangQuickKind::kNone) {
      quick.length = LangIPv6Length(mAt, mLimit);
      if (quick.length == 0) return false;
      token->ipv6 = true;
    }
    token->kind = quick.kind;
    token->text = mAt;
    token->length = quick.length;
    mAt += quick.length;
    // A line end inside a quoted text would move the scanner's line count.
    return quick.kind != LangQuickKind::kQuoted || !std::memchr(token->text, '\n', quick.length);
  }

  const char* at() const { return mAt; }

 private:
  void skipBlanks() {
    while (mAt < mLimit && (*mAt == ' ' || *mAt == '\t')) ++mAt;
  }

  bool takeSpelling(const LangSpelling& spelling) {
    if (static_cast<size_t>(mLimit - mAt) <= spelling.length) return false;
    if (!LangSpellsKeyword(spelling, mAt, spelling.length)) return false;
    if (!LangQuickScanDetail::endsToken(mAt[spelling.length])) return false;
    mAt += spelling.length;
    return true;
  }

  const char* mAt;
  const char* mLimit;
};

// A token's text as the scanner hands it to the parser: NUL-terminated, a
// quoted text without its quotes.
class LangTokenText {
 public:
  explicit LangTokenText(const LangRuleToken& token) {
    const bool quoted = token.kind == LangQuickKind::kQuoted;
    const size_t length = quoted ? token.length - 2 : token.length;
    if (length >= sizeof mText) return;  // the quick scan never hands one
    std::memcpy(mText, token.text + (quoted ? 1 : 0), length);
    mText[length] = '\0';
    mValid = true;
  }
  bool valid() const { return mValid; }
  const char* c_str() const { return mText; }

 private:
  char mText[257];
  bool mValid = false;
};

}  // namespace QrelFirewall
