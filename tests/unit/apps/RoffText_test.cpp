// Usage texts on the manual page: what the page shows must be what the
// command prints, so nothing in them may read as a roff request or escape.
#include "man/RoffText.h"

#include <gtest/gtest.h>

#include <string>

namespace Qrelioctl {
namespace {

TEST(RoffText, EscapesWhatRoffWouldInterpret) {
  const struct {
    std::string text;
    std::string roff;
  } cases[] = {
      {"plain words", "plain words"},
      {"-f <string> : filter", "\\-f <string> : filter"},
      {"a\\b", "a\\eb"},
      {".starts with a dot", "\\&.starts with a dot"},
      {"'starts with a quote", "\\&\\(aqstarts with a quote"},
      {"run `x -h' to", "run \\(gax \\-h\\(aq to"},
      {"mid.dot and mid'quote", "mid.dot and mid\\(aqquote"},
  };
  for (const auto& c : cases) EXPECT_EQ(roffText(c.text), c.roff) << c.text;
}

TEST(RoffText, LiteralBlocksKeepEveryLineAndEndWithABreak) {
  EXPECT_EQ(roffLiteral("Usage:\n\n.x\n    -h"), "Usage:\n\n\\&.x\n    \\-h\n");
  EXPECT_EQ(roffLiteral("one\n"), "one\n");
  EXPECT_EQ(roffLiteral(""), "");
}

}  // namespace
}  // namespace Qrelioctl
