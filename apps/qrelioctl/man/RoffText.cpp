/*
 * Escapes text for roff character by character, with one routine serving both running text and
 * literal blocks, so the two forms escape alike.
 */
#include "man/RoffText.h"

namespace Qrelioctl {

namespace {

void appendLine(std::string& out, std::string_view line) {
  // A request is recognised only at the start of a line; the zero-width \& shifts the dot off it,
  // so ".x" becomes "\&.x".
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
  for (char c : line) {
    switch (c) {
      case '\\':
        out += "\\e";
        break;
      // Plain ASCII when rendered, so what the page shows can be typed.
      case '-':
        out += "\\-";
        break;
      case '\'':
        out += "\\(aq";
        break;
      case '`':
        out += "\\(ga";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string roffText(std::string_view text) {
  std::string out;
  appendLine(out, text);
  return out;
}

std::string roffLiteral(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line break, end is npos and substr takes the whole rest.
    appendLine(out, text.substr(0, end));
    out += '\n';
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

}  // namespace Qrelioctl
