// Rule statements read by the quick path come out exactly as the grammar
// reads them: the same commands to the byte, the same log lines, the same
// errors at the same lines.  Statements of other forms, and statements with
// anything wrong in them, are read by the grammar.
#include "lang/LangQuickRule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdHeader.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParseContext.h"
#include "qrelfwlib/kernel/CannedPeer.h"
#include "qrelfwlib/support/LogCapture.h"
#include "support/QrelFWLog.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

class QuickRulesOff {
 public:
  QuickRulesOff() { LangSetQuickRules(false); }
  ~QuickRulesOff() { LangSetQuickRules(true); }
};

// Every command's text and message bytes.
std::vector<std::string> Commands(const ParseOutcome& outcome) {
  std::vector<std::string> commands;
  if (outcome.commands == nullptr) return commands;
  for (size_t i = 0; i < outcome.commands->size(); ++i) {
    const CQrelFWCmd* command = outcome.commands->at(i);
    std::string bytes(command->getMsgSize() + FWCmdHeader_t::kSize, '\0');
    uint32_t written = 0;
    EXPECT_TRUE(command->toMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &written));
    bytes.resize(written);
    commands.push_back(command->toString() + "\n" + bytes);
  }
  return commands;
}

void ExpectSameParse(const ParseOutcome& quick, const ParseOutcome& grammar) {
  EXPECT_EQ(quick.result, grammar.result);
  EXPECT_EQ(quick.status, grammar.status);
  EXPECT_EQ(quick.threw, grammar.threw);
  EXPECT_EQ(quick.thrownText, grammar.thrownText);
  EXPECT_EQ(Commands(quick), Commands(grammar));
  EXPECT_EQ(quick.lines, grammar.lines);
}

struct Compared {
  ParseOutcome quick;
  ParseOutcome grammar;
  size_t taken = 0;  // statements the quick path took
};

Compared Compare(const std::string& text) {
  Compared compared;
  const size_t before = LangQuickRulesTaken();
  compared.quick = parseText(text, "script");
  compared.taken = LangQuickRulesTaken() - before;
  QuickRulesOff off;
  compared.grammar = parseText(text, "script");
  EXPECT_EQ(LangQuickRulesTaken() - before, compared.taken);
  return compared;
}

// The statement as the second rule of a ruleset, the first read by the
// grammar; a third rule follows on the next line.
std::string InRuleset(const std::string& statement) {
  return "create ruleset 'quick' with {\n"
         "  rule 1 at 1 in protocol tcp from any to any accept;\n"
         "  " +
         statement +
         "\n"
         "  rule 9 at 9 out protocol udp from any to any drop;\n"
         "};\n";
}

struct StatementCase {
  const char* statement;
  size_t taken;  // statements taken of the second and third
};

void PrintTo(const StatementCase& c, std::ostream* out) {
  *out << c.statement;
}

class QuickRuleStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(QuickRuleStatements, ComeOutAsTheGrammarReadsThem) {
  const StatementCase& c = GetParam();
  const Compared compared = Compare(InRuleset(c.statement));
  ExpectSameParse(compared.quick, compared.grammar);
  EXPECT_EQ(compared.quick.result, 0) << onlyError(compared.quick);
  EXPECT_EQ(compared.taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QuickRuleStatements,
    ::testing::Values(
        // Taken: the statement and the rule after it.
        StatementCase{"rule 2 at 2 out protocol udp from ip 10.0.0.1 to any port 53 drop;", 2},
        StatementCase{"rule 2 in protocol any from any to any accept;", 2},
        StatementCase{"rule 2 at 2 inout inet6 protocol tcp from 2001:db8::1 to ::1 port 1000-2000 "
                      "reject;",
                      2},
        StatementCase{"rule 2 at 2 in inet protocol 17 from 10.1.2.0/24 to ip 172.16.0.0/12 drop;",
                      2},
        StatementCase{"rule 2 at 2 in protocol tcp from 2001:db8:0:0:0:0:0:1 to fe80:: accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from :: to ip ABCD:ef01::2 accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from addrset 'web' to \"db\" accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from servers to addrset clients accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from anything to ipset accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from addrsets to any accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any port { 80, 443, 8000-8080, } to any "
                      "port {22} accept;",
                      2},
        StatementCase{"rule 2 at 2 in protocol tcp stateless from any to any accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp flag { SYN, ACK, } from any to any drop;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp NOT flag RST from any to any drop;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp flag 18 from any to any drop;", 2},
        StatementCase{"rule 2 at 2 in protocol ANY from Any to aNy accept;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any deny;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any pass with log;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any accept with log;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any drop with copy;", 2},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any reject with noflow;", 2},
        StatementCase{"rule\t2\tat 2  in protocol tcp from any to any accept ;", 2},
        // Every number at its limit.
        StatementCase{"rule 4294967295 at 4294967295 in protocol 255 from any to any accept;", 2},
        StatementCase{"rule 2 in protocol tcp flag 511 from any port 65535 to any port 0-65535 "
                      "accept;",
                      2},
        StatementCase{"rule 2 in protocol tcp from any port { 65535, 1-65535 } to any accept;", 2},
        StatementCase{"rule 2 in protocol tcp from any to any accept; rule 3 out protocol udp "
                      "from any to any drop;\n\n",
                      3},
        // Left to the grammar; the quick path takes up again with the rule
        // after it.
        StatementCase{"rule 2 at 2 in protocol tcp from any to any accept tag 'web';", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from 10.0.0.1-10.0.0.9 to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from 2001:db8::/32 to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from ::ffff:1.2.3.4 to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any to 2001:db8::1-2001:db8::9 accept;", 1},
        StatementCase{"rule 2 at 2 in ethertype 2048 from aa:bb:cc:dd:ee:ff to any accept;", 1},
        StatementCase{"# a note\n  rule 2 at 2 in protocol tcp from any to any accept;", 1},
        StatementCase{"/* a note */ rule 2 at 2 in protocol tcp from any to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp\n    from any to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any not port 80 to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from not ip 10.0.0.1 to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol icmp icmptype 8 from any to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol 0x11 from any to any accept;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any accept with { log, copy };", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any accept as ftp;", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any jumpto 'next';", 1},
        StatementCase{"rule 2 at 2 in protocol tcp from any to any port 80:90 accept;", 1},
        StatementCase{"rule 2 at 2\r\n in protocol tcp from any to any accept;", 1}));

struct ErrorCase {
  const char* statement;
  const char* error;  // a part of the one error line
  const char* line = "[script:3]";
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.statement;
}

class QuickRuleErrors : public ::testing::TestWithParam<ErrorCase> {};

// A statement of a taken form with something wrong in it is read again by
// the grammar, which reports the error once, at the statement's line.
TEST_P(QuickRuleErrors, AreTheGrammarsOwn) {
  const ErrorCase& c = GetParam();
  const Compared compared = Compare(InRuleset(c.statement));
  ExpectSameParse(compared.quick, compared.grammar);
  EXPECT_NE(compared.quick.result, 0);
  ASSERT_EQ(compared.quick.errorLines.size(), 1u);
  EXPECT_NE(compared.quick.errorLines[0].find(c.line), std::string::npos)
      << compared.quick.errorLines[0];
  EXPECT_NE(compared.quick.errorLines[0].find(c.error), std::string::npos)
      << compared.quick.errorLines[0];
  EXPECT_EQ(compared.quick.commands, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, QuickRuleErrors,
    ::testing::Values(
        ErrorCase{"rule 2 at 2 in protocol tcp from any to any port 70000 accept;", "port"},
        ErrorCase{"rule 2 at 2 in protocol tcp from any port { 80, 65536 } to any accept;", "port"},
        ErrorCase{"rule 4294967296 at 2 in protocol tcp from any to any accept;", "rule id"},
        ErrorCase{"rule 2 at 4294967296 in protocol tcp from any to any accept;", "position"},
        ErrorCase{"rule 2 at 2 in protocol nosuchproto from any to any accept;",
                  "unknown protocol"},
        ErrorCase{"rule 2 at 2 in protocol 256 from any to any accept;", ""},
        ErrorCase{"rule 2 at 2 in protocol tcp from 999.1.1.1 to any accept;", "999.1.1.1"},
        ErrorCase{"rule 2 at 2 in protocol tcp from 10.0.0.0/33 to any accept;", "10.0.0.0/33"},
        ErrorCase{"rule 2 at 2 in protocol tcp from any to any port 500-400 accept;", "reversed"},
        ErrorCase{"rule 2 at 2 in protocol tcp from 2001:db8::1 to ip 10.0.0.1 accept;", ""},
        ErrorCase{"rule 2 at 2 in protocol tcp from 1:2:3:4:5:6:7::8:9 to any accept;", ""},
        ErrorCase{"rule 2 at 2 in protocol tcp flag 512 from any to any accept;", ""},
        // The next line's rule is the unexpected token.
        ErrorCase{"rule 2 at 2 in protocol tcp from any to any accept", "expecting ;",
                  "[script:4]"},
        ErrorCase{"rule 2 at 2 in protocol tcp from any to any accept with;", "syntax error"},
        ErrorCase{"rule 2 at 2 in protocol tcp from 'unterminated to any accept;", ""}));

// A statement taken after the first error-free ones does not move the line
// an error further down is reported at.
TEST(QuickRuleLines, ErrorsFurtherDownKeepTheirLine) {
  std::string text = "create ruleset 'lines' with {\n";
  for (int n = 1; n <= 40; ++n)
    text += "  rule " + std::to_string(n) + " at " + std::to_string(n) +
            " in protocol tcp from any to any accept;\n\n";
  text += "  rule 41 at 41 in protocol tcp from any to any port 99999 accept;\n};\n";
  const Compared compared = Compare(text);
  ExpectSameParse(compared.quick, compared.grammar);
  EXPECT_EQ(compared.taken, 39u);
  ASSERT_EQ(compared.quick.errorLines.size(), 1u);
  EXPECT_NE(compared.quick.errorLines[0].find("[script:82]"), std::string::npos)
      << compared.quick.errorLines[0];
}

// The warnings a list logs when it runs against a kernel that takes it all.
std::vector<std::string> WarningsWhenRun(const ParseOutcome& outcome) {
  std::vector<std::string> warnings;
  if (outcome.commands == nullptr) return warnings;
  CannedPeer peer;
  LogCapture log;
  EXPECT_EQ(outcome.commands->eval(peer.lib(), nullptr, 0), FW_STATUS_OK);
  for (const std::string& line : log.lines())
    if (line.rfind("[WARN]", 0) == 0) warnings.push_back(line);
  return warnings;
}

// A create's jump target is not sent; running the create says so, whichever
// path read the ruleset's rules, and a create without one says nothing.
TEST(QuickRuleLines, AJumpTargetNotSentIsWarnedAboutOnEveryPath) {
  const std::string rules =
      " {\n"
      "  rule 1 at 1 in protocol tcp from any to any accept;\n"
      "  rule 2 at 2 in protocol udp from any to any port 53 accept;\n"
      "  rule 3 at 3 out protocol any from any to any drop;\n"
      "};\n";
  const std::string warning =
      "[WARN] create ruleset main: jump target leaf is not sent; use set jumpto of ruleset\n";
  struct Case {
    std::string text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"create ruleset 'main' jumpto 'leaf' with" + rules, {warning}},
      {"create ruleset 'main' jumpto '' with" + rules, {}},
      {"create ruleset 'main' with" + rules, {}},
      {"create ruleset 'main'" + rules, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Compared compared = Compare(c.text);
    ExpectSameParse(compared.quick, compared.grammar);
    ASSERT_EQ(compared.quick.result, 0) << onlyError(compared.quick);
    EXPECT_EQ(compared.taken, 2u);
    EXPECT_EQ(WarningsWhenRun(compared.quick), c.warnings);
    EXPECT_EQ(WarningsWhenRun(compared.grammar), c.warnings);
  }
}

// Random statements of taken and untaken forms, some of them wrong: each
// read in a ruleset of its own, and many read together, through memory and
// through a stream that hands the scanner a few kilobytes at a time.
class RandomRules {
 public:
  explicit RandomRules(unsigned seed) : mRandom(seed) {}

  // Most pieces are of the forms the quick path takes; about one piece in
  // ten is of another form or wrong.
  std::string statement(int id) {
    return "rule " + std::to_string(id) +
           pick({"", " at 7", " at 12"}, {" at 0", " at 4294967296"}) +
           pick({" in", " out", " inout"}, {" IN"}) + pick({"", "", " inet", " inet6"}, {}) +
           pick({" protocol tcp", " protocol udp", " protocol any", " protocol 6", " protocol icmp",
                 " protocol Tcp"},
                {" ethertype 2048", " protocol 300", " protocol nosuch"}) +
           pick({"", "", "", "", " stateless", " flag { SYN, ACK }", " not flag RST", " flag 2",
                 " flag { FIN, }"},
                {" icmptype 3", " flag 1024"}) +
           " from" + address() + ports() + " to" + address() + ports() +
           pick({" accept", " drop", " reject", " deny", " pass", " drop with log",
                 " accept with copy", " reject with noflow"},
                {" accept tag 't'", " punt"}) +
           pick({";"}, {""});
  }

 private:
  std::string address() {
    return pick({" any", " ANY", " ip 10.0.0.1", " 10.1.1.1", " ip 10.2.0.0/16", " 172.16.0.0/12",
                 " 2001:db8::1", " ip fe80::", " ::", " 2001:db8:1:2:3:4:5:6", " addrset 's1'",
                 " 's2'", " named"},
                {" 10.3.0.1-10.3.0.9", " 2001:db8::/64", " 300.1.1.1", " not ip 10.0.0.1",
                 " aa:bb:cc:dd:ee:ff"});
  }

  std::string ports() {
    return pick({"", "", "", " port 80", " port 1-1024", " port { 22, 80, 443 }",
                 " port { 1000-2000, 3000, }"},
                {" port 65536", " port 9-3", " not port 7"});
  }

  // A usual piece, or one time in ten an unusual one.
  std::string pick(std::initializer_list<const char*> usual,
                   std::initializer_list<const char*> unusual) {
    std::uniform_int_distribution<int> tenth(0, 9);
    if (unusual.size() > 0 && tenth(mRandom) == 0) return pick(unusual);
    return pick(usual);
  }

  std::string pick(std::initializer_list<const char*> choices) {
    std::uniform_int_distribution<size_t> which(0, choices.size() - 1);
    return *(choices.begin() + which(mRandom));
  }

  std::mt19937 mRandom;
};

TEST(QuickRuleRandom, EachStatementAsTheGrammarReadsIt) {
  RandomRules rules(7);
  size_t taken = 0;
  size_t failed = 0;
  for (int n = 0; n < 600; ++n) {
    const std::string statement = rules.statement(n + 2);
    SCOPED_TRACE(statement);
    const Compared compared = Compare(InRuleset(statement));
    ExpectSameParse(compared.quick, compared.grammar);
    taken += compared.taken;
    failed += compared.quick.result != 0 ? 1 : 0;
  }
  // Both kinds are well represented.
  EXPECT_GT(taken, 150u);
  EXPECT_GT(failed, 100u);
}

TEST(QuickRuleRandom, ManyStatementsTogetherFromMemoryAndFromAStream) {
  RandomRules rules(11);
  std::string text;
  int id = 1;
  for (int set = 0; set < 40; ++set) {
    text += "create ruleset 'r" + std::to_string(set) + "' with {\n";
    text += "  rule " + std::to_string(id++) + " in protocol tcp from any to any accept;\n";
    for (int n = 0; n < 25; ++n) {
      std::string statement = rules.statement(id++);
      // Only error-free statements here, so that the whole text parses.
      const Compared alone = Compare(InRuleset(statement));
      if (alone.grammar.result != 0) continue;
      text += "  " + statement + "\n";
    }
    text += "};\n";
  }
  const Compared compared = Compare(text);
  ExpectSameParse(compared.quick, compared.grammar);
  EXPECT_EQ(compared.quick.result, 0) << onlyError(compared.quick);
  EXPECT_GT(compared.taken, 50u);

  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
  std::rewind(stream);
  const ParseOutcome streamed = parseStream(stream, "script");
  std::fclose(stream);
  ExpectSameParse(streamed, compared.grammar);
}

// While anything traces, every statement is the grammar's: a trace names
// the grammar's steps.
TEST(QuickRuleSwitch, TracedParsesTakeNothing) {
  const std::string text = InRuleset("rule 2 at 2 in protocol tcp from any to any accept;");
  for (const uint32_t component : {FW_LOG_PARSER, FW_LOG_LEXER, FW_LOG_RULE}) {
    ScopedLevel traced(component, 1);
    const Compared compared = Compare(text);
    ExpectSameParse(compared.quick, compared.grammar);
    EXPECT_EQ(compared.taken, 0u);
  }
}

// Off, every statement is the grammar's.
TEST(QuickRuleSwitch, OffTakesNothing) {
  const std::string text = InRuleset("rule 2 at 2 in protocol tcp from any to any accept;");
  const size_t before = LangQuickRulesTaken();
  {
    QuickRulesOff off;
    EXPECT_EQ(parseText(text).result, 0);
  }
  EXPECT_EQ(LangQuickRulesTaken(), before);
  EXPECT_EQ(parseText(text).result, 0);
  EXPECT_EQ(LangQuickRulesTaken(), before + 2);
}

}  // namespace
