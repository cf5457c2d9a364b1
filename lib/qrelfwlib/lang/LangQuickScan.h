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

namespace QrelFirewall {

enum class LangQuickKind {
  kNone,      // left to the automaton
  kPunct,     // [ ] { } ; ,
  kWord,      // a letter, then letters and digits: a keyword or a name
  kDecimal,   // digits
  kRange,     // digits '-' digits
  kIPv4,      // four dotted groups of one to three digits
  kIPv4Cidr,  // the same, '/', one or two digits
  kQuoted,    // '...' or "..." of at most 255 bytes, no NUL inside
};

struct LangQuickToken {
  LangQuickKind kind = LangQuickKind::kNone;
  size_t length = 0;
};

// The token starting at `at`; bytes at and past `limit` are not read.
LangQuickToken LangQuickScan(const char* at, const char* limit);

}  // namespace QrelFirewall
