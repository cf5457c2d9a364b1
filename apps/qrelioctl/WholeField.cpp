/*
 * Tells whether text holds at most one word, by skipping blanks, a word and blanks again.
 */
#include "WholeField.h"

namespace Qrelioctl {

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Empty text passes; "a b" stops at index 2 of 3 and fails.
bool OneWord(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  while (at < text.size() && !IsBlank(text[at])) ++at;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at == text.size();
}

}  // namespace Qrelioctl
