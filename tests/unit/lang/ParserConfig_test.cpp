// The "config" clauses: the channel handed to the caller, and the default
// agent and port that the rest of the text uses.
#include <gtest/gtest.h>

#include <string>

#include "LangParseHarness.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Checks what config clauses leave behind: a channel description and save path handed out beside
// an empty command list, and a default agent and port for the commands that follow. The table
// covers the channels, while the two tests at the end follow the defaults within one text and
// across two parses.
const std::string kVnic = "12345678-1234-1234-1234-123456789abc";

struct ConfigCase {
  std::string text;
  std::string described;  // the configuration's toString
  std::string saveTo;
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.text;
}

class ParserConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ParserConfig, HandsTheChannelOutAndBuildsNothingToRun) {
  const ConfigCase& c = GetParam();
  ParseOutcome outcome = parseText(c.text);
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  ASSERT_NE(outcome.commands, nullptr);
  // A text made of config clauses alone still yields a list; it is empty, not null.
  EXPECT_EQ(outcome.commands->size(), 0u);
  ASSERT_TRUE(outcome.configSet);
  EXPECT_EQ(outcome.configText, c.described);
  EXPECT_EQ(outcome.configSaveTo, c.saveTo);
}

// A save path is expected twice, at the end of the description and on its own; without "save to"
// it is empty.
INSTANTIATE_TEST_SUITE_P(
    Channels, ParserConfig,
    ::testing::Values(ConfigCase{"config device '/dev/qrel';", "config device /dev/qrel", ""},
                      ConfigCase{"config file '/tmp/out' save to '/tmp/saved';",
                                 "config file /tmp/out /tmp/saved", "/tmp/saved"},
                      ConfigCase{"config socket 10.0.0.1:4000;", "config socket 10.0.0.1:4000", ""},
                      ConfigCase{"config hoke 10.0.0.1:4000;", "config hoke 10.0.0.1:4000", ""},
                      // The last clause wins; the earlier one is freed (the leak checker sees it).
                      ConfigCase{"config file '/tmp/a'; config device '/dev/b';",
                                 "config device /dev/b", ""}));

TEST(ParserDefaultAgent, LaterCommandsTakeThePortAndEveryPortTakesTheAgent) {
  // Order in the text matters: one command before the default, one after it, and one after it that
  // names its own port.
  ParseOutcome outcome = parseText(
      "describe spoofguard;\n"
      "config default agent 'fw2' and pyxport " +
      kVnic +
      ".001;\n"
      "describe stat of spoofguard;\n"
      "describe spoofguard of vnic '" +
      kVnic + ".002';");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  ASSERT_EQ(outcome.commands->size(), 3u);
  const pyx_port_t& before = outcome.commands->at(0)->getPort();
  EXPECT_EQ(before.agent(), "ostrel-sfw");
  EXPECT_EQ(before.type(), 0u);
  const pyx_port_t& defaulted = outcome.commands->at(1)->getPort();
  EXPECT_EQ(defaulted.agent(), "fw2");
  // The pyxport form gives type 2 and ".001" is read as index 1.
  EXPECT_EQ(defaulted.type(), 2u);
  EXPECT_EQ(defaulted.index(), 1u);
  const pyx_port_t& named = outcome.commands->at(2)->getPort();
  // The third command names a vnic, which replaces the default port (type 1, index 2) but not the
  // default agent.
  EXPECT_EQ(named.agent(), "fw2");
  EXPECT_EQ(named.type(), 1u);
  EXPECT_EQ(named.index(), 2u);
}

TEST(ParserDefaultAgent, EachParseStartsFromTheInitialDesignator) {
  // This parse sets a default that would show up in the next one if it were kept between calls.
  ASSERT_EQ(parseText("config default agent 'fw2' and vnic '" + kVnic + ".001';").result, 0);
  ParseOutcome next = parseText("describe spoofguard;");
  ASSERT_EQ(next.result, 0) << onlyError(next);
  EXPECT_EQ(next.commands->at(0)->getPort().agent(), "ostrel-sfw");
  EXPECT_EQ(next.commands->at(0)->getPort().type(), 0u);
}

}  // namespace
