// A quick path ahead of the scanner's automaton for the tokens that make up
// nearly all of a rule script: punctuation, plain words, decimals, decimal
// ranges, IPv4 addresses and prefixes, and quoted strings.
//
// The automaton spends a dependent table load on every byte; most tokens can
// be told apart by their first byte and a short run of one character class.
// `LangQuickScan` only says where such a token ends and what it is; the
// scanner then runs that token's own action, the same one the automaton would
// have run.  It answers only where no longer or earlier rule could match the
// same bytes: a token must be followed by a blank, a line end or punctuation,
// and anything unusual (a ':' after a word, a digit run that is too long, a
// NUL byte, the end of the buffer) is left to the automaton, which is always
// right.
#pragma once

#include <cstddef>
#include <cstring>

#include "lang/LangFacts.h"

namespace QrelFirewall {

enum class LangQuickKind {
  kNone,      // left to the automaton
  kPunct,     // [ ] { } ; ,
  kWord,      // a letter, then letters and digits: a keyword or a name
  kDecimal,   // digits
  kRange,     // digits '-' digits
  kIPv4,      // four dotted groups of one to three digits
  kIPv4Cidr,  // the same, '/', one or two digits
  kQuoted,    // '...' or "..." of at most the longest name, no NUL inside
};

struct LangQuickToken {
  LangQuickKind kind = LangQuickKind::kNone;
  size_t length = 0;
};

namespace LangQuickScanDetail {

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What may follow a token for no rule to go on past it: blanks, line ends
// and the punctuation tokens.
inline bool endsToken(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ';':
    case ',':
    case '{':
    case '}':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

inline const char* skipDigits(const char* p, const char* limit) {
  while (p < limit && isDigit(*p)) ++p;
  return p;
}

inline LangQuickToken ended(const char* at, const char* end, const char* limit,
                            LangQuickKind kind) {
  if (end >= limit || !endsToken(*end)) return {};
  return {kind, static_cast<size_t>(end - at)};
}

// A word of letters and digits: a name, or a keyword when it spells one.  A
// ':' or any byte a name or an address may hold after it is left to the
// automaton (an IPv6 address, a vNIC id, "any:80", "my-set").
inline LangQuickToken word(const char* at, const char* limit) {
  const char* p = at + 1;
  while (p < limit && (isLetter(*p) || isDigit(*p))) ++p;
  if (static_cast<size_t>(p - at) > kLangLongestName) return {};
  return ended(at, p, limit, LangQuickKind::kWord);
}

// Four groups of one to three digits; `p` is past the first group.
inline const char* dottedQuad(const char* at, const char* p, const char* limit) {
  if (p - at > 3) return nullptr;
  for (int group = 1; group < 4; ++group) {
    if (p >= limit || *p != '.') return nullptr;
    const char* start = ++p;
    p = skipDigits(p, limit);
    if (p == start || p - start > 3) return nullptr;
  }
  return p;
}

inline LangQuickToken number(const char* at, const char* limit) {
  const char* p = skipDigits(at, limit);
  if (p >= limit) return {};
  if (endsToken(*p)) return {LangQuickKind::kDecimal, static_cast<size_t>(p - at)};
  if (*p == '-') {
    const char* high = p + 1;
    const char* end = skipDigits(high, limit);
    if (end == high) return {};
    return ended(at, end, limit, LangQuickKind::kRange);
  }
  if (*p != '.') return {};
  const char* end = dottedQuad(at, p, limit);
  if (end == nullptr || end >= limit) return {};
  if (*end != '/') return ended(at, end, limit, LangQuickKind::kIPv4);
  const char* bits = end + 1;
  const char* bitsEnd = skipDigits(bits, limit);
  if (bitsEnd == bits || bitsEnd - bits > 2) return {};
  return ended(at, bitsEnd, limit, LangQuickKind::kIPv4Cidr);
}

inline LangQuickToken quoted(const char* at, const char* limit) {
  const char* text = at + 1;
  const size_t room = static_cast<size_t>(limit - text);
  const auto* close = static_cast<const char*>(std::memchr(text, *at, room));
  if (close == nullptr) return {};
  const size_t length = static_cast<size_t>(close - text);
  if (length > kLangLongestName || std::memchr(text, '\0', length) != nullptr) return {};
  return {LangQuickKind::kQuoted, length + 2};
}

}  // namespace LangQuickScanDetail

// The token starting at `at`; bytes at and past `limit` are not read.
LangQuickToken LangQuickScan(const char* at, const char* limit);

// The same, for callers that run it once per token in a loop of their own.
inline LangQuickToken LangQuickScanInline(const char* at, const char* limit) {
  using namespace LangQuickScanDetail;
  if (at >= limit) return {};
  const char c = *at;
  if (isLetter(c)) return word(at, limit);
  if (isDigit(c)) return number(at, limit);
  switch (c) {
    case '[':
    case ']':
    case '{':
    case '}':
    case ';':
    case ',':
      return {LangQuickKind::kPunct, 1};
    case '\'':
    case '"':
      return quoted(at, limit);
    default:
      return {};
  }
}

}  // namespace QrelFirewall
