// The rule language's keywords.  The scanner reads every word with one rule
// and looks it up here: a word that is a keyword's text, whole, is that
// keyword; any other word is a name.  A handful of keywords are matched in
// any case ("ANY", "Ftp"); the rest only as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QrelFirewall {

struct LangKeyword {
  const char* text;   // as written, lower case for the case-blind ones
  int token;          // the parser's token
  const char* trace;  // the name the lexer's debug lines give it
  bool anyCase;
};

// The keyword `length` bytes at `text` spell, or null.
const LangKeyword* LangFindKeyword(const char* text, size_t length);

// One keyword, ready to be checked against a word where it is expected:
// its first and last `width` bytes (8, 4 or 2; the widest its length
// holds), with bit 5 set in every byte for the case-blind ones.
struct LangSpelling {
  const LangKeyword* keyword = nullptr;
  size_t length = 0;
  size_t width = 0;
  uint64_t fold = 0;
  uint64_t head = 0;
  uint64_t tail = 0;
};

inline uint64_t LangKeywordBytes(const char* at, size_t width) {
  if (width == 8) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  if (width == 4) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  uint16_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// True exactly when LangFindKeyword(text, length) would find the keyword:
// the same two overlapping loads, without the lookup.
inline bool LangSpellsKeyword(const LangSpelling& spelling, const char* text, size_t length) {
  if (length != spelling.length || spelling.width == 0) return false;
  const size_t width = spelling.width;
  return (LangKeywordBytes(text, width) | spelling.fold) == spelling.head &&
         (LangKeywordBytes(text + length - width, width) | spelling.fold) == spelling.tail;
}

// The spellings of a parser token ("accept" and "pass"); the second is empty
// when it has one.
struct LangSpellings {
  LangSpelling first;
  LangSpelling second;
};
LangSpellings LangSpellingsOf(int token);

}  // namespace QrelFirewall
