// The manual page's rule-language section shows an example for every family
// of commands, and each example is a script the language takes as it is
// printed, so that a reader can paste it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LangParseHarness.h"

using namespace QrelFirewall::testing;

namespace {

// QREL_SOURCE_DIR has to be a string literal, because the path is formed by joining adjacent
// literals at compile time.
const char kPage[] = QREL_SOURCE_DIR "/apps/qrelioctl/man/qrelioctl.8.in";
const char kSectionTitle[] = "RULE LANGUAGE";

struct Example {
  std::string subsection;
  int line = 0;  // of the page, where the example starts
  std::string text;
};

// What one reading of the page gives. Problems are gathered here instead of failing at once, so a
// single run can list them all.
struct Section {
  bool found = false;
  std::vector<std::string> subsections;
  std::vector<Example> examples;
  std::vector<std::string> problems;  // example lines that would not show as written
};

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The escapes an example may use, as man shows them.  A plain "-" or "'"
// may show as a typographic hyphen or quote, which the language refuses.
std::string shown(const std::string& line, int number, std::vector<std::string>& problems) {
  // The two-letter names taken after "\(", each with the plain ASCII character that a pasted
  // script needs.
  static const std::pair<const char*, const char*> kNamed[] = {
      {"aq", "'"}, {"dq", "\""}, {"ga", "`"}, {"ti", "~"}, {"ha", "^"}};
  auto problem = [&](const std::string& what) {
    problems.push_back("line " + std::to_string(number) + ": " + what + ": " + line);
  };
  // A leading dot or quote makes the line a request, which man obeys instead of printing. A line
  // starting with a quote is reported twice, since the loop below also flags the plain quote.
  if (startsWith(line, ".") || startsWith(line, "'")) problem("a request inside an example");
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The character is still copied to the output, so only the problem list tells that the page
    // would show it differently.
    if (c == '-' || c == '\'') problem(std::string("a plain ") + c);
    if (c != '\\') {
      out += c;
      continue;
    }
    // For a backslash that ends the line this is an empty string, not an error, and it falls
    // through to the last branch.
    const std::string rest = line.substr(i + 1);
    if (startsWith(rest, "-")) {
      out += '-';
      i += 1;
    } else if (startsWith(rest, "e")) {
      out += '\\';
      i += 1;
    } else if (startsWith(rest, "&")) {
      // This escape prints nothing, so it is skipped without output.
      i += 1;
    } else if (startsWith(rest, "(") && rest.size() >= 3) {
      const std::string name = rest.substr(1, 2);
      bool known = false;
      for (const auto& [escape, character] : kNamed) {
        if (name != escape) continue;
        out += character;
        known = true;
      }
      if (!known) problem("the escape \\(" + name);
      // With the loop's own step this passes four characters: "\(aq" gives one quote. An unknown
      // name is skipped too and leaves nothing in the text.
      i += 3;
    } else {
      problem("an escape");
      out += c;
    }
  }
  return out;
}

std::string titleOf(const std::string& request) {
  // If the request has no space, npos + 1 wraps to 0 and the whole line is kept as the title.
  std::string title = request.substr(request.find(' ') + 1);
  std::vector<std::string> ignored;
  // Titles are not pasted into scripts, so a plain hyphen in one is no problem and the findings
  // are dropped.
  title = shown(title, 0, ignored);
  if (title.size() >= 2 && title.front() == '"' && title.back() == '"')
    title = title.substr(1, title.size() - 2);
  return title;
}

// The section's subsections and the example blocks (.EX to .EE) in them.
Section readSection(const char* path) {
  Section section;
  std::ifstream page(path);
  std::string line;
  bool inSection = false;
  Example* example = nullptr;
  std::string subsection;
  for (int number = 1; std::getline(page, line); ++number) {
    if (startsWith(line, ".SH")) {
      inSection = line.find(kSectionTitle) != std::string::npos;
      section.found = section.found || inSection;
      continue;
    }
    if (!inSection) continue;
    // Comes before the heading checks, so that a .SS or .EX inside an open example is handled as
    // its text and reported as a request.
    if (example != nullptr) {
      if (startsWith(line, ".EE")) {
        example = nullptr;
        continue;
      }
      example->text += shown(line, number, section.problems) + "\n";
      continue;
    }
    if (startsWith(line, ".SS")) {
      subsection = titleOf(line);
      section.subsections.push_back(subsection);
    } else if (startsWith(line, ".EX")) {
      section.examples.push_back(Example{subsection, number + 1, ""});
      // The pointer into the vector stays valid because no further example is added until .EE
      // resets it to null.
      example = &section.examples.back();
    }
  }
  if (example != nullptr) section.problems.push_back("an example without .EE");
  return section;
}

std::string joined(const std::vector<std::string>& lines) {
  std::ostringstream out;
  for (const std::string& line : lines) out << line << "\n";
  return out.str();
}

TEST(ManPageExamples, EverySubsectionOfTheRuleLanguageShowsOne) {
  const Section section = readSection(kPage);
  // Without these two assertions a renamed or empty section would leave the loop nothing to check,
  // and the test would pass.
  ASSERT_TRUE(section.found) << kPage << " has no section " << kSectionTitle;
  ASSERT_FALSE(section.subsections.empty());
  EXPECT_TRUE(section.problems.empty()) << joined(section.problems);
  for (const std::string& subsection : section.subsections) {
    bool shows = false;
    for (const Example& example : section.examples)
      shows = shows || (example.subsection == subsection && !example.text.empty());
    EXPECT_TRUE(shows) << "no example under \"" << subsection << "\"";
  }
}

TEST(ManPageExamples, EveryExampleParsesAsPrinted) {
  const Section section = readSection(kPage);
  ASSERT_FALSE(section.examples.empty()) << kPage << ": no example in " << kSectionTitle;
  for (const Example& example : section.examples) {
    SCOPED_TRACE("the example at line " + std::to_string(example.line) + " (" + example.subsection +
                 "):\n" + example.text);
    // Each example is parsed as a whole script by itself, so it has to be complete, down to its
    // last semicolon.
    const ParseOutcome outcome = parseText(example.text, "<example>");
    EXPECT_FALSE(outcome.threw) << outcome.thrownText;
    EXPECT_EQ(outcome.result, 0) << joined(outcome.errorLines);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_TRUE(outcome.errorLines.empty()) << joined(outcome.errorLines);
  }
}

}  // namespace
