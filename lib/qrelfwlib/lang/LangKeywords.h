// The rule language's keywords.  The scanner reads every word with one rule
// and looks it up here: a word that is a keyword's text, whole, is that
// keyword; any other word is a name.  A handful of keywords are matched in
// any case ("ANY", "Ftp"); the rest only as written.
#pragma once

#include <cstddef>

namespace QrelFirewall {

struct LangKeyword {
  const char* text;   // as written, lower case for the case-blind ones
  int token;          // the parser's token
  const char* trace;  // the name the lexer's debug lines give it
  bool anyCase;
};

// The keyword `length` bytes at `text` spell, or null.
const LangKeyword* LangFindKeyword(const char* text, size_t length);

}  // namespace QrelFirewall
