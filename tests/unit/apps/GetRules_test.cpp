// getrules against a kernel of known rulesets: numbering, the three modes,
// and how a failure inside one ruleset leaves the others and fails the
// command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "RuleSetPrinting.h"
#include "apps/LibraryCommand_testutil.h"
#include "apps/LibraryRecords_testutil.h"

using namespace Qrelioctl;
using records::dlbState;
using records::kDirectionOut;
using records::rule;

namespace {

// `id` is the rule's own number and `at` its place in the listing. The two are independent, so the
// tests give both.
std::string ruleLine(uint32_t id, uint32_t at, const char* direction = "in") {
  return "  rule " + std::to_string(id) + " at " + std::to_string(at) + " " + direction +
         " ethertype any from any to any accept;\n";
}

// The index into `rules` is the section: 0 is filter, 1 SNAT and 2 DNAT. The listing prints them
// as 2, 0, 1, and the ids 10, 20, 21, 30 rise in that printed order. `Mainrs` has filter rules
// alone, which shows that empty sections get no heading.
FakeFirewall twoRuleSets() {
  FakeFirewall k;
  FakeRuleSet first{"domain-c7", {}, {}};
  first.rules[2] = {rule(10)};
  first.rules[0] = {rule(20), rule(21)};
  first.rules[1] = {rule(30)};
  FakeRuleSet second{"Mainrs", {}, {}};
  second.rules[0] = {rule(40)};
  k.rulesets = {first, second};
  return k;
}

// Runs the command on the test filter with `options` added. The kernel is a reference, so a
// failure set on it lasts through later calls until the test replaces the kernel.
LibraryOutcome getrules(FakeFirewall& k, std::vector<std::string> options) {
  std::vector<std::string> words{"qrelioctl", "getrules", "-f", kTestFilter};
  words.insert(words.end(), options.begin(), options.end());
  return runAgainst(k, kGetRulesRow, words);
}

// The place counts on across the sections of one ruleset, 1 for DNAT, 2 and 3 for filter, 4 for
// SNAT, and starts again at 1 for `Mainrs`.
TEST(GetRules, NumbersRulesAcrossSectionsAndRestartsPerRuleSet) {
  FakeFirewall k = twoRuleSets();
  LibraryOutcome r = getrules(k, {});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "ruleset domain-c7 {\n"
            "  # DNAT rules\n" +
                ruleLine(10, 1) + "  # Filter rules\n" + ruleLine(20, 2) + ruleLine(21, 3) +
                "  # SNAT rules\n" + ruleLine(30, 4) +
                "}\n\n"
                "ruleset Mainrs {\n"
                "  # Filter rules\n" +
                ruleLine(40, 1) + "}\n\n");
}

TEST(GetRules, RuleSetOptionIgnoresCaseAndWhatFollowsThe63rdCharacter) {
  FakeFirewall k = twoRuleSets();
  const std::string longName(63, 'x');
  // This name has 67 characters, but its field holds 64, so the listing shows the 63 x's and the
  // "t". The option is compared over 63 characters without regard to case, so 63 X's still select
  // it. That is no prefix match: "domain" does not select "domain-c7".
  k.rulesets[1].name = longName + "tail";
  struct Case {
    std::string option;
    std::string firstLine;  // empty: nothing printed
  };
  const std::vector<Case> cases = {
      {"DOMAIN-C7", "ruleset domain-c7 {\n"},
      {std::string(63, 'X'), "ruleset " + longName + "t {\n"},
      {"domain", ""},
      {"nosuch", ""},
  };
  for (const Case& c : cases) {
    LibraryOutcome r = getrules(k, {"-r", c.option});
    EXPECT_EQ(r.rc, 0) << c.option;
    EXPECT_EQ(r.err, "") << c.option;
    // When nothing was printed, find gives npos, and npos + 1 wraps to 0, so the substring is
    // empty like `firstLine`.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.firstLine) << c.option;
    if (!c.firstLine.empty()) {
      EXPECT_EQ(r.out.find("ruleset ", 1), std::string::npos) << c.option;
    }
  }
  // An option of 64 characters is refused, where a name that merely matches nothing ends with
  // status 0 and no output.
  LibraryOutcome tooLong = getrules(k, {"-r", std::string(64, 'x')});
  EXPECT_EQ(tooLong.rc, 1);
  EXPECT_EQ(tooLong.err, "ERROR: invalid ruleset name " + std::string(64, 'x') + "\n");
}

// No rulesets and no root ruleset are both valid states of a filter, so each prints a notice with
// status 0. Either root is enough: once the layer 2 one is named, the listing works although the
// layer 3 one is still empty.
TEST(GetRules, NothingToListIsNotAFailure) {
  FakeFirewall none;
  LibraryOutcome r = getrules(none, {});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "No rules.\n");

  FakeFirewall noRoot = twoRuleSets();
  noRoot.rootLayer3.clear();
  r = getrules(noRoot, {});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "No root rule set.\n");

  noRoot.rootLayer2 = "l2root";
  r = getrules(noRoot, {"-r", "mainrs"});
  EXPECT_EQ(r.out, "ruleset Mainrs {\n  # Filter rules\n" + ruleLine(40, 1) + "}\n\n");
}

// The root ruleset (opcode 4), a ruleset by its index (2) and the number of rulesets (1) are
// needed before anything can be listed. A failure of one of them therefore ends the command
// instead of moving on.
TEST(GetRules, FailuresBeforeTheLoopEndTheCommand) {
  FakeFirewall k = twoRuleSets();
  k.failOpcode[4] = FW_STATUS_PORT_NOT_FOUND;
  LibraryOutcome r = getrules(k, {});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR: failed to get root ruleset: switch port not found");

  // A fresh kernel for each case, since the failure set for the previous one would otherwise still
  // be in force.
  k = twoRuleSets();
  k.failOpcode[2] = FW_STATUS_BAD_TRANSACTION;
  r = getrules(k, {});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get #0 ruleset: bad transaction\n");

  k = twoRuleSets();
  k.failOpcode[1] = FW_STATUS_BAD_TRANSACTION;
  r = getrules(k, {});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get total rulesets: bad transaction\n");
}

// The next ruleset is still listed, but what was left out fails the command.
TEST(GetRules, KernelStatusOnOneRuleSetsCountsMovesOnToTheNext) {
  FakeFirewall k = twoRuleSets();
  k.failCountOf = "domain-c7";
  k.failCountStatus = FW_STATUS_BAD_TRANSACTION;
  LibraryOutcome r = getrules(k, {});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get dnat rule count for ruleset domain-c7: bad transaction\n");
  EXPECT_EQ(r.out, "ruleset domain-c7 {\n}\n\nruleset Mainrs {\n  # Filter rules\n" +
                       ruleLine(40, 1) + "}\n\n");

  r = getrules(k, {"-d"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get dnat rule count for ruleset domain-c7: bad transaction\n");
  EXPECT_EQ(r.out, "ruleset Mainrs {\n  <no DLB rules in active ruleset>\n}\n\n");

  r = getrules(k, {"-s"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get snat rule count: bad transaction\n");

  // Only the ruleset asked for counts.
  r = getrules(k, {"-r", "mainrs"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
}

// A rule text far beyond 256 characters is printed whole, and the rules
// after it too.
TEST(GetRules, LongRuleIsPrintedWhole) {
  FakeFirewall k;
  FakeRuleSet rs{"long", {}, {}};
  // The second rule is there to show that the text and the place of a rule following the long one
  // are right.
  rs.rules[0] = {records::longRule(1), rule(2)};
  k.rulesets = {rs};
  LibraryOutcome r = getrules(k, {});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  // The tag is the end of the rule's text, so finding it with its semicolon and newline shows that
  // the tail was not cut.
  EXPECT_NE(r.out.find("tag 'ttttttttttttttttttttttttttttttt';\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(ruleLine(2, 2)), std::string::npos) << r.out;
}

TEST(GetRules, NamesThatFillTheirFieldAreCutAtIt) {
  FakeFirewall k;
  FakeRuleSet rs{std::string(64, 'n'), {}, {}};  // no NUL
  rs.rules[0] = {rule(1)};
  k.rulesets = {rs};
  LibraryOutcome r = getrules(k, {});
  // The length is "ruleset " with 8 characters, the name with 64 and " {" with its newline, 3.
  // Printing uses the full 64 bytes of the field, one more than the comparison with -r.
  EXPECT_EQ(r.out.substr(0, 8 + 64 + 3), "ruleset " + std::string(64, 'n') + " {\n");
}

// Statistics: SNAT, filter, DNAT, each printed by the library, and none of
// the library's other replies.
TEST(GetRules, StatisticsArePrintedByTheLibraryAroundTheStatisticsCallOnly) {
  // The library prints replies through a printer that is set for the statistics call. Were it set
  // for longer, the count requests made on the way would add their own "rule count" lines.
  FakeFirewall k = twoRuleSets();
  LibraryOutcome r = getrules(k, {"-s", "-r", "domain-c7"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("rule count"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ruleset count"), std::string::npos) << r.out;
  // One rule stands for each section: 30 for SNAT, 21 for filter and 10 for DNAT. Rule 21 is the
  // second of its section and has 200 evals, the first rules have 100.
  const size_t snat = r.out.find("rule    30: 100 evals");
  const size_t filter = r.out.find("rule    21: 200 evals");
  const size_t dnat = r.out.find("rule    10: 100 evals");
  // These must be fatal: npos is the largest size_t, so a missing entry could still pass the order
  // checks below.
  ASSERT_NE(snat, std::string::npos) << r.out;
  ASSERT_NE(filter, std::string::npos) << r.out;
  ASSERT_NE(dnat, std::string::npos) << r.out;
  EXPECT_LT(snat, filter);
  EXPECT_LT(filter, dnat);

  // The printer is gone afterwards: a listing shows the rules alone.
  r = getrules(k, {"-r", "mainrs"});
  EXPECT_EQ(r.out, "ruleset Mainrs {\n  # Filter rules\n" + ruleLine(40, 1) + "}\n\n");
}

// Load balancing: only DNAT rules whose direction bits say 2, with their
// state; -d wins over -s.
TEST(GetRules, LoadBalancingRulesWithTheirState) {
  FakeFirewall k;
  FakeRuleSet rs{"lb", {}, {}};
  // The states in `dlb` run parallel to these rules by index, so the inbound rule 1 has a
  // placeholder at index 0. If skipping it did not also skip its state, rules 2 and 3 would print
  // the wrong ones.
  rs.rules[2] = {rule(1), rule(2, kDirectionOut), rule(3, kDirectionOut)};
  rs.dlb = {
      dlbState(0, 0, 0, 0, 0, {}), dlbState(4, 1000, 900, 5, 1, {10, 0, 0, 7}),
      dlbState(0, 1061, 1000, 5, 2, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})};
  // Neither rule qualifies: the DNAT rule is inbound, and the outbound one is a filter rule. The
  // notice thus means that no rule matched, not that the ruleset is empty.
  FakeRuleSet plain{"plain", {}, {}};
  plain.rules[2] = {rule(9)};
  plain.rules[0] = {rule(8, kDirectionOut)};
  k.rulesets = {rs, plain};
  // This mode does not number rules, so both print "at 0". Rule 2 has flows and shows its full 5
  // minutes; rule 3 has none and was idle for 1061 - 1000 = 61 seconds, leaving 300 - 61 = 239,
  // printed as 3:59.
  LibraryOutcome r = getrules(k, {"-s", "-d"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "ruleset lb {\n"
            "  rule 2 at 0 out ethertype any from any to any accept;\n"
            "      num flows = 4, persist timeout = 5m, timeout remaining = 5:00s, persist addr = "
            "10.0.0.7\n"
            "  rule 3 at 0 out ethertype any from any to any accept;\n"
            "      num flows = 0, persist timeout = 5m, timeout remaining = 3:59s, persist addr = "
            "2001:db8::1\n"
            "}\n\n"
            "ruleset plain {\n"
            "  <no DLB rules in active ruleset>\n"
            "}\n\n");
}

// Opcode 8 answers the rule count. SNAT comes first, and a count too large to request gives up the
// rest of that ruleset, hence one message for each of the two rulesets. The number is printed
// unsigned here.
TEST(GetRules, StatisticsCountBeyondOneRequestMovesOnToTheNextRuleSet) {
  FakeFirewall k = twoRuleSets();
  k.countAnswer[8] = UINT32_MAX;
  LibraryOutcome r = getrules(k, {"-s"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err,
            "ERROR: no memory for getting 4294967295 snat rule stats\n"
            "ERROR: no memory for getting 4294967295 snat rule stats\n");
}

// The notice appears once for the ruleset and not once per section.
TEST(GetRules, EmptyRuleSetHasOneNoDlbLine) {
  FakeFirewall k;
  k.rulesets = {FakeRuleSet{"empty", {}, {}}};
  LibraryOutcome r = getrules(k, {"-d"});
  EXPECT_EQ(r.out, "ruleset empty {\n  <no DLB rules in active ruleset>\n}\n\n");
}

// The rule's line is printed before its state is requested with opcode 11, so it is already out
// when that fails. The block then ends there without a closing brace, unlike in the plain listing.
TEST(GetRules, DlbFailureLeavesTheRuleSetOpen) {
  FakeFirewall k;
  FakeRuleSet rs{"lb", {}, {}};
  rs.rules[2] = {rule(2, kDirectionOut)};
  k.rulesets = {rs};
  k.failOpcode[11] = FW_STATUS_BAD_TRANSACTION;
  LibraryOutcome r = getrules(k, {"-d"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "ruleset lb {\n  rule 2 at 0 out ethertype any from any to any accept;\n");
  EXPECT_EQ(r.err, "ERROR: failed to get dlb rule info: bad transaction\n");
}

// The section heading depends on the count, which still succeeds, so it is printed before opcode 9
// fails to read the rule. The closing brace follows all the same, and the status carries the
// failure.
TEST(GetRules, ListingFailureStillClosesTheRuleSet) {
  FakeFirewall k = twoRuleSets();
  k.failOpcode[9] = FW_STATUS_BAD_TRANSACTION;
  LibraryOutcome r = getrules(k, {"-r", "mainrs"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "ruleset Mainrs {\n  # Filter rules\n}\n\n");
  EXPECT_EQ(r.err, "ERROR: failed to get filter rule in ruleset Mainrs: bad transaction\n");
}

// The arguments of `dlbState` are the flow count, the current time, the time of last use, the
// timeout in minutes, the address family and the address bytes. A timeout of 0 leaves just the
// flow count. While flows exist the full timeout is shown, whatever the times say; without flows
// it shrinks by the idle seconds.
TEST(DlbStateLine, TimeLeft) {
  struct Case {
    FWRuleDlb_t state;
    std::string line;
  };
  // Idle for 300 seconds of a 5 minute timeout is already expired, as is 301: the time stays at
  // 0:00 instead of going negative, and the address is left out. The wrapped clock gives 60 - 32 =
  // 28 seconds, which needs unsigned 32-bit subtraction. Family 1 is IPv4; the unknown family 9
  // keeps the time but prints no address.
  const std::vector<Case> cases = {
      {dlbState(3, 0, 0, 0, 1, {1, 2, 3, 4}), "      num flows = 3\n"},
      {dlbState(2, 50, 0, 5, 1, {1, 2, 3, 4}),
       "      num flows = 2, persist timeout = 5m, timeout remaining = 5:00s, persist addr = "
       "1.2.3.4\n"},
      {dlbState(0, 1301, 1000, 5, 1, {1, 2, 3, 4}),
       "      num flows = 0, persist timeout = 5m, timeout remaining = 0:00s\n"},
      {dlbState(0, 1300, 1000, 5, 1, {1, 2, 3, 4}),
       "      num flows = 0, persist timeout = 5m, timeout remaining = 0:00s\n"},
      {dlbState(0, 1061, 1000, 5, 1, {1, 2, 3, 4}),
       "      num flows = 0, persist timeout = 5m, timeout remaining = 3:59s, persist addr = "
       "1.2.3.4\n"},
      // The clock wrapped: 0x10 - 0xFFFFFFF0 is 32 seconds.
      {dlbState(0, 0x10, 0xFFFFFFF0, 1, 1, {1, 2, 3, 4}),
       "      num flows = 0, persist timeout = 1m, timeout remaining = 0:28s, persist addr = "
       "1.2.3.4\n"},
      {dlbState(1, 0, 0, 1, 9, {1, 2, 3, 4}),
       "      num flows = 1, persist timeout = 1m, timeout remaining = 1:00s\n"},
  };
  // The whole line is compared, so an address that should be absent fails the case as much as a
  // wrong time does.
  for (const Case& c : cases) EXPECT_EQ(DlbStateLine(c.state), c.line);
}

}  // namespace
