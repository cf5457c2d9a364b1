// deleterules: what it needs, what it sends, and how it reports a ruleset
// the kernel does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"
#include "apps/LibraryRecords_testutil.h"

using namespace Qrelioctl;

namespace {

// Each case gives only one of -f and -r, and the command has to fail before it sends a request, so
// no opcode is recorded.
TEST(DeleteRules, MissingOptionsPrintTheUsage) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"qrelioctl", "deleterules", "-r", "domain-c7"}, "ERROR: filter is missing.\n"},
      {{"qrelioctl", "deleterules", "-f", kTestFilter}, "ERROR: ruleset name is missing.\n"},
  };
  for (const Case& c : cases) {
    FakeFirewall k;
    LibraryOutcome r = runAgainst(k, kDeleteRulesRow, c.words);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, c.err);
    // 31 characters are the first usage line with its newline; the text after it is not compared
    // here.
    EXPECT_EQ(r.out.substr(0, 31), "Delete all rules of a ruleset.\n");
    EXPECT_TRUE(r.opcodes.empty());
  }
}

TEST(DeleteRules, EmptiesTheRuleSetSilently) {
  FakeFirewall k;
  FakeRuleSet rs{"domain-c7", {}, {}};
  // Two rules of type 0, so that an empty list afterwards can only come from the request.
  rs.rules[0] = {records::rule(1), records::rule(2)};
  k.rulesets = {rs};
  LibraryOutcome r = runAgainst(k, kDeleteRulesRow,
                                {"qrelioctl", "deleterules", "-f", kTestFilter, "-r", "domain-c7"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Opcode 6 alone: the command asks for no count and no list before it deletes.
  EXPECT_EQ(r.opcodes, std::vector<uint16_t>{6});
  EXPECT_TRUE(k.rulesets[0].rules[0].empty());
}

TEST(DeleteRules, UnknownRuleSet) {
  // The fake holds no ruleset, so opcode 6 is answered with FW_STATUS_NO_RULESET, which the error
  // line ends with as "no ruleset".
  FakeFirewall k;
  LibraryOutcome r = runAgainst(k, kDeleteRulesRow,
                                {"qrelioctl", "deleterules", "-f", kTestFilter, "-r", "nosuch"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, std::string("ERROR: failed to delete all rules of ruleset nosuch on filter ") +
                       kTestFilter + ": no ruleset\n");
}

}  // namespace
