// Every keyword that stands for a value in a rule statement reaches the rule
// as the value the model reads back for it, whether the grammar or the quick
// path read the statement.  The two share the language's table, so comparing
// them cannot find a wrong value in it; the rule's own text can.
#include "lang/LangFacts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "lang/LangQuickRule.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// One rule statement and the text the model must print for it. Both readers must produce that
// text, whether or not the quick path is expected to take the statement.
struct FactCase {
  const char* statement;  // the second rule of a ruleset
  // The text is the model's own form, not an echo of the statement: a rule written without "at"
  // prints "at 0", and "flag 511" prints as "flag 0x01ff".
  const char* printed;    // that rule's text
  bool quick;             // a form the quick path takes
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FactCase.
// Without it a failing case would be shown as the raw bytes of its pointers.
void PrintTo(const FactCase& c, std::ostream* out) {
  *out << c.statement;
}

// The text stays empty when the rule could not be read, which matches no expected text, so a
// failed parse also fails the comparison.
struct ReadRule {
  std::string text;
  size_t taken = 0;
};

// Puts the statement behind a fixed first rule, parses the ruleset with the quick path on or off
// and returns the printed second rule. The count covers the whole text, so the expected 1 or 0
// holds only as long as the fixed rule is not counted itself.
ReadRule ReadSecondRule(const std::string& statement, bool quick) {
  const std::string text =
      "create ruleset 'facts' with {\n"
      "  rule 1 at 1 in protocol tcp from any to any accept;\n"
      "  " +
      statement + ";\n};\n";
  LangSetQuickRules(quick);
  // The counter is a running total over all parses, so only the difference across this one parse
  // says anything about it.
  const size_t before = LangQuickRulesTaken();
  const ParseOutcome outcome = parseText(text);
  ReadRule read;
  read.taken = LangQuickRulesTaken() - before;
  // The switch outlives this call. It is set back on before the first return, so a failed reading
  // cannot leave the quick path off for the tests that follow.
  LangSetQuickRules(true);
  EXPECT_EQ(outcome.result, 0) << onlyError(outcome) << outcome.thrownText;
  // From here on each step depends on the one before: exactly one command, of the ruleset type,
  // holding exactly two rules. A mismatch returns the empty text instead of reaching through a
  // null pointer or a bad index.
  if (outcome.commands == nullptr || outcome.commands->size() != 1) return read;
  const auto* command = dynamic_cast<const CQrelFWCmdCreateRuleSet*>(outcome.commands->at(0));
  if (command == nullptr || command->getRules().getRuleCount() != 2) return read;
  // Rules are indexed from 0, so index 1 is the statement under test.
  read.text = command->getRules().getRule(1)->toString();
  return read;
}

// The fixture holds no state; it exists so that each group below can supply its cases to the same
// test body.
class LangFacts : public ::testing::TestWithParam<FactCase> {};

// Reads the statement once with the quick path off and once with it on, and compares each result
// with the expected text rather than with the other.
TEST_P(LangFacts, ReachTheRuleAsTheModelReadsThem) {
  const FactCase& c = GetParam();
  const ReadRule grammar = ReadSecondRule(c.statement, false);
  const ReadRule quick = ReadSecondRule(c.statement, true);
  EXPECT_EQ(grammar.text, c.printed);
  EXPECT_EQ(quick.text, c.printed);
  // Without this check, a quick path that stopped taking a form and left it to the grammar would
  // go unnoticed, since the text would still be right.
  EXPECT_EQ(quick.taken, c.quick ? 1u : 0u);
}

// The direction is the only thing that varies, and "inout" must come back as itself, not as either
// single direction.
INSTANTIATE_TEST_SUITE_P(
    Directions, LangFacts,
    ::testing::Values(FactCase{"rule 2 inout protocol tcp from any to any accept",
                               "rule 2 at 0 inout protocol tcp from any to any accept;", true},
                      FactCase{"rule 2 in protocol tcp from any to any accept",
                               "rule 2 at 0 in protocol tcp from any to any accept;", true},
                      FactCase{"rule 2 out protocol tcp from any to any accept",
                               "rule 2 at 0 out protocol tcp from any to any accept;", true}));

// The family stands between the direction and the protocol, and the model prints it only when one
// was given: the cases above have none.
INSTANTIATE_TEST_SUITE_P(
    Families, LangFacts,
    ::testing::Values(FactCase{"rule 2 in inet protocol tcp from any to any accept",
                               "rule 2 at 0 in inet protocol tcp from any to any accept;", true},
                      FactCase{"rule 2 in inet6 protocol tcp from any to any accept",
                               "rule 2 at 0 in inet6 protocol tcp from any to any accept;", true}));

// The TCP header's bits.
INSTANTIATE_TEST_SUITE_P(
    TcpFlags, LangFacts,
    ::testing::Values(
        FactCase{"rule 2 in protocol tcp flag FIN from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0001 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag SYN from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0002 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag RST from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0004 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag PSH from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0008 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag ACK from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0010 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag URG from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0020 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag ECE from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0040 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag CWR from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0080 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag NS from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x0100 from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp not flag { NS, CWR, ECE, URG, ACK, PSH, RST, SYN, FIN } "
                 "from any to any accept",
                 "rule 2 at 0 in protocol tcp not flag 0x01ff from any to any accept;", true},
        FactCase{"rule 2 in protocol tcp flag 511 from any to any accept",
                 "rule 2 at 0 in protocol tcp flag 0x01ff from any to any accept;", true}));

// Several flags print in the model's own order and without spaces, so { noflow, copy, log } comes
// back as {log,copy,noflow}. The quick path takes a single flag but leaves the braced set to the
// grammar.
INSTANTIATE_TEST_SUITE_P(
    ActionFlags, LangFacts,
    ::testing::Values(
        FactCase{"rule 2 in protocol tcp from any to any accept with log",
                 "rule 2 at 0 in protocol tcp from any to any accept with log;", true},
        FactCase{"rule 2 in protocol tcp from any to any drop with copy",
                 "rule 2 at 0 in protocol tcp from any to any drop with copy;", true},
        FactCase{"rule 2 in protocol tcp from any to any reject with noflow",
                 "rule 2 at 0 in protocol tcp from any to any reject with noflow;", true},
        FactCase{"rule 2 in protocol tcp from any to any drop with { noflow, copy, log }",
                 "rule 2 at 0 in protocol tcp from any to any drop with {log,copy,noflow};",
                 false}));

// None of these is a quick form. "accept with log" alone is one, as the group above shows, so it
// is the "as" part that sends the last case to the grammar.
INSTANTIATE_TEST_SUITE_P(
    Applications, LangFacts,
    ::testing::Values(
        FactCase{"rule 2 in protocol tcp from any to any accept as ftp",
                 "rule 2 at 0 in protocol tcp from any to any accept as ftp;", false},
        FactCase{"rule 2 in protocol tcp from any to any accept as oracle",
                 "rule 2 at 0 in protocol tcp from any to any accept as oracle;", false},
        FactCase{"rule 2 in protocol tcp from any to any accept as sunrpc",
                 "rule 2 at 0 in protocol tcp from any to any accept as sunrpc;", false},
        FactCase{"rule 2 in protocol tcp from any to any accept with log as dcerpc",
                 "rule 2 at 0 in protocol tcp from any to any accept with log as dcerpc;", false}));

// The set's name is quoted in the statement and printed bare. "random" is the one option here that
// carries a number, and the 7 must survive the reading. All of these dnat rules are left to the
// grammar.
INSTANTIATE_TEST_SUITE_P(
    PoolOptions, LangFacts,
    ::testing::Values(
        FactCase{"rule 2 in protocol tcp from any to any dnat addrset 'p' poolopt round-robin",
                 "rule 2 at 0 in protocol tcp from any to any dnat addrset p poolopt round-robin;",
                 false},
        FactCase{"rule 2 in protocol tcp from any to any dnat addrset 'p' poolopt random 7",
                 "rule 2 at 0 in protocol tcp from any to any dnat addrset p poolopt random 7;",
                 false},
        FactCase{"rule 2 in protocol tcp from any to any dnat addrset 'p' poolopt "
                 "tcp-conn-balance",
                 "rule 2 at 0 in protocol tcp from any to any dnat addrset p poolopt "
                 "tcp-conn-balance;",
                 false}));

}  // namespace
