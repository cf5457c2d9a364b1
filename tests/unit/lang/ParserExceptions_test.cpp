// Failures that leave the parse as exceptions reach the caller with their
// status and text, after the parse freed its stack: no error line, no
// commands, nothing leaked (the sanitizer build checks the last part).
#include <gtest/gtest.h>

#include <string>

#include "LangParseHarness.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

struct ThrownCase {
  std::string text;
  FWStatus_t status;
  std::string message;
};

void PrintTo(const ThrownCase& c, std::ostream* os) {
  *os << c.text;
}

class ParserExceptions : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(ParserExceptions, ReachTheCallerAfterCleanup) {
  const ThrownCase& c = GetParam();
  // A command before the failing one must be freed with the list.
  ParseOutcome outcome = parseText("create ruleset 'first';\n" + c.text);
  EXPECT_TRUE(outcome.threw);
  EXPECT_EQ(outcome.thrownStatus, c.status);
  EXPECT_EQ(outcome.thrownText, c.message);
  EXPECT_TRUE(outcome.errorLines.empty()) << outcome.errorLines[0];
  EXPECT_EQ(outcome.commands, nullptr);
  EXPECT_FALSE(outcome.configSet);
}

std::string sixteenPorts() {
  std::string ports = "1";
  for (int port = 2; port <= 16; ++port) ports += ", " + std::to_string(port);
  return ports;
}

INSTANTIATE_TEST_SUITE_P(
    Unguarded, ParserExceptions,
    ::testing::Values(
        ThrownCase{
            "create ruleset 'r' { rule 1 in protocol tcp with { flag SYN, not flag ACK } from "
            "any to any drop; };",
            41, "duplicate definition of protocol spec of tcp flags"},
        ThrownCase{"create ruleset 'r' { rule 1 in protocol tcp from any port { " + sixteenPorts() +
                       " } to any drop; };",
                   37, "too many TCP/UDP port: 16"},
        ThrownCase{"create ruleset 'r' { rule 1 in protocol tcp dscp 'zz' from any to any drop; };",
                   58, "bad dscp markings"},
        ThrownCase{
            "create ruleset 'r' { rule 1 in inet6 protocol tcp from 10.0.0.1 to any drop; };", 55,
            "af conflicts with rule address"},
        ThrownCase{"create ruleset 'r' { rule 1 in protocol tcp from any to any dnat addrset '" +
                       std::string(36, 'n') + "' port 1-2; };",
                   32, "id is too long: " + std::string(36, 'n')}));

TEST(ParserExceptions, FifteenPortsFit) {
  std::string ports = "1";
  for (int port = 2; port <= 15; ++port) ports += ", " + std::to_string(port);
  ParseOutcome outcome = parseText("create ruleset 'r' { rule 1 in protocol tcp from any port { " +
                                   ports + " } to any drop; };");
  EXPECT_EQ(outcome.result, 0) << onlyError(outcome) << outcome.thrownText;
}

}  // namespace
