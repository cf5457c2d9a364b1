// Every command of the language builds the command object it names, with the
// arguments the text gives; configuration clauses build nothing to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LangParseHarness.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Parses one command text at a time and compares the object that comes out with an expected opcode
// and an expected toString text. The rows of four tables feed the same parameterised test body, so
// covering another command takes one more row and no new code. A separate test raises the parser's
// log level and reads the trace lines instead, which shows the productions the grammar reduced on
// its way to the command.
struct CommandCase {
  std::string text;
  uint32_t opcode;
  std::string described;  // the command's toString
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as CommandCase. Without it a failing row would be shown as the raw bytes of the struct
// instead of the command text.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.text;
}

// Holds no state; it exists so that several tables can share one test body. The first argument of
// each instantiation has to be unique within this suite, because it becomes part of the test
// names.
class ParserCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParserCommands, BuildsOneCommand) {
  const CommandCase& c = GetParam();
  ParseOutcome outcome = parseText(c.text);
  // The fatal checks stand in this order on purpose: a failed parse, a null list or a wrong size
  // ends the test before at(0) is reached.
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  ASSERT_NE(outcome.commands, nullptr);
  ASSERT_EQ(outcome.commands->size(), 1u);
  // Opcode and text are both needed to identify a command. The rule count, snat rule count and
  // dnat rule count rows all have opcode 8 and differ only in their text.
  EXPECT_EQ(outcome.commands->at(0)->getOpcode(), c.opcode);
  EXPECT_EQ(outcome.commands->at(0)->toString(), c.described);
  // No row here holds a config clause, so a set flag would mean that an ordinary command had
  // touched the configuration.
  EXPECT_FALSE(outcome.configSet);
}

// The list { 5, 3, 5, } is expected as {3,5}: sorted, each id once, with the trailing comma
// accepted. A lone id such as 7 is described as the list {7}. Where rules or stats are asked for
// with neither "with" nor "from", the description says "from 0". The largest 32-bit start,
// 4294967295, is described as -1, the signed reading of the same bits.
INSTANTIATE_TEST_SUITE_P(
    RuleSets, ParserCommands,
    ::testing::Values(
        CommandCase{"describe root ruleset;", 4, "describe root ruleset "},
        CommandCase{"set root ruleset 'a';", 3, "set root ruleset a for pyxport \":0\""},
        CommandCase{"set root ruleset 'a' and 'b';", 3,
                    "set root ruleset a and b for pyxport \":0\""},
        CommandCase{"clear root ruleset;", 29, "clear root ruleset of pyxport \":0\""},
        CommandCase{"destroy ruleset 'a';", 7, "destroy ruleset a"},
        CommandCase{"destroy all ruleset;", 41, "destroy all ruleset "},
        CommandCase{"set jumpto of ruleset 'a' as 'b';", 42, "set jumpto of ruleset a as b "},
        CommandCase{"describe jumpto of ruleset 'a';", 43, "describe jumpto of ruleset a"},
        CommandCase{"clear jumpto of ruleset 'a';", 44, "clear jumpto of ruleset a"},
        CommandCase{"clear rule of ruleset 'a';", 6, "clear rule of ruleset a"},
        CommandCase{"describe rule count of ruleset 'a';", 8, "describe rule count of ruleset a"},
        CommandCase{"describe snat rule count of ruleset 'a';", 8,
                    "describe snat rule count of ruleset a"},
        CommandCase{"describe dnat rule count of ruleset 'a';", 8,
                    "describe dnat rule count of ruleset a"},
        CommandCase{"describe rule of ruleset 'a';", 9, "describe rule of ruleset a from 0"},
        CommandCase{"describe snat rule of ruleset 'a' from 4294967295;", 9,
                    "describe snat rule of ruleset a from -1"},
        CommandCase{"describe dnat rule of ruleset 'a' with { 5, 3, 5, };", 9,
                    "describe dnat rule of ruleset a with {3,5}"},
        CommandCase{"describe stat of ruleset 'a' with 7;", 10,
                    "describe stat of ruleset a with {7}"},
        CommandCase{"describe snat stat of ruleset 'a';", 10,
                    "describe snat stat of ruleset a from 0"},
        CommandCase{"describe dnat stat of ruleset 'a' from 3;", 10,
                    "describe dnat stat of ruleset a from 3"},
        CommandCase{"describe count of ruleset;", 1, "describe count of ruleset "},
        CommandCase{"describe list of ruleset;", 2, "describe list of ruleset"},
        CommandCase{"describe list of ruleset from 4294967295;", 2,
                    "describe list of ruleset from -1"}));

// Descriptions are compared character for character, so the trailing blanks and the two blanks in
// "addrset  from 7" are part of the expected result.
INSTANTIATE_TEST_SUITE_P(
    ConnectionsAndAddressSets, ParserCommands,
    ::testing::Values(
        CommandCase{"describe connection count;", 21, "describe connection count"},
        CommandCase{"set connection;", 47, "set connection "},
        CommandCase{"set all connection;", 48, "set all connection"},
        CommandCase{"describe connection stat;", 22, "describe connection stat "},
        CommandCase{"clear all connection;", 37, "clear all connection"},
        CommandCase{"delete all from addrset 's';", 45, "delete all from addrset s"},
        CommandCase{"destroy addrset 's';", 13, "destroy addrset s"},
        CommandCase{"destroy all addrset;", 46, "destroy all addrset"},
        CommandCase{"describe size of addrset 's';", 14, "describe size of addrset s"},
        CommandCase{"describe stat of addrset;", 20, "describe stat of addrsets "},
        CommandCase{"describe address of addrset 's';", 15, "describe address of addrset s"},
        CommandCase{"describe address of addrset 's' from 4294967295;", 15,
                    "describe address of addrset s from -1"},
        CommandCase{"describe count of addrset;", 18, "describe count of addrset "},
        CommandCase{"describe list of addrset;", 19, "describe list of addrset "},
        CommandCase{"describe list of addrset from 7;", 19, "describe list of addrset  from 7"}));

INSTANTIATE_TEST_SUITE_P(
    SpoofGuardAndStatistics, ParserCommands,
    ::testing::Values(
        CommandCase{"create spoofguard with ip { 10.0.0.1-10.0.0.2 } and mac 00:11:22:33:44:55;",
                    23,
                    "create spoofguard with {ip 10.0.0.1, ip 10.0.0.2} and mac 00:11:22:33:44:55"},
        CommandCase{"create spoofguard with addrset 's' and mac 00:11:22:33:44:55;", 23,
                    "create spoofguard with addrset s and mac 00:11:22:33:44:55"},
        CommandCase{"delete spoofguard;", 24, "delete spoofguard"},
        CommandCase{"delete spoofguard with mac 00:11:22:33:44:55;", 24, "delete spoofguard"},
        CommandCase{"describe spoofguard;", 25, "describe spoofguard"},
        CommandCase{"describe stat of spoofguard;", 26, "describe stat of spoofguard"},
        CommandCase{"describe stat of kif;", 27, "describe stat of kif"}));

// Enable and disable share an opcode (32 for tcp strict, 38 for shared addrset), so the
// description is what tells them apart. The protocol word is accepted in capitals and in quotes,
// and "debug PF" is described like "debug dp".
INSTANTIATE_TEST_SUITE_P(
    SettingsAndDebug, ParserCommands,
    ::testing::Values(CommandCase{"enable tcp strict;", 32, "enable tcp strict"},
                      CommandCase{"disable TCP strict;", 32, "disable tcp strict"},
                      CommandCase{"describe 'tcp' strict;", 33, "describe tcp strict"},
                      CommandCase{"set timeout dfw.TCP.opening to 30;", 35, "unimplemented"},
                      CommandCase{"describe timeout dfw.tcp.closed;", 36, "describe timeout"},
                      CommandCase{"describe timeout;", 36, "describe timeout"},
                      CommandCase{"enable shared addrset;", 38, "enable shared addrset"},
                      CommandCase{"disable shared addrset;", 38, "disable shared addrset"},
                      CommandCase{"describe shared addrset;", 39, "describe shared addrset"},
                      CommandCase{"debug dp 15;", 28, "debug dp 15"},
                      CommandCase{"debug PF 15;", 28, "debug dp 15"},
                      CommandCase{"debug cp 0;", 28, "debug cp 0"}));

// The parser's trace lines of one text, in order, without their prefix.
std::vector<std::string> parserTraces(const std::string& text) {
  // The level has to be raised before the parse, while the lines are being written. As a named
  // local this object lives until the function returns; an unnamed temporary would be gone at the
  // end of this statement.
  ScopedLevel parser(FW_LOG_PARSER, 1);
  ParseOutcome outcome = parseText(text);
  // ASSERT_EQ returns without a value and so cannot be used in a function that returns a vector.
  EXPECT_EQ(outcome.result, 0) << onlyError(outcome);
  const std::string prefix = "[DEBUG(parser)]     ";
  std::vector<std::string> traces;
  // Searching backwards from position 0 can match only at the start of a line, which makes this a
  // prefix test. Lines without the parser's prefix are dropped, and the kept ones retain their
  // newline.
  for (const std::string& line : outcome.lines)
    if (line.rfind(prefix, 0) == 0) traces.push_back(line.substr(prefix.size()));
  return traces;
}

TEST(ParserCommandTraces, EachReductionNamesItsProduction) {
  // The whole sequence is compared, so order and number count: nine lines, inner productions
  // before those that contain them. Number 1 starts the list, number 2 extends it, and the comma
  // after it adds no line.
  EXPECT_EQ(parserTraces("describe dnat stat of ruleset 'a' with { 1, 2, };"),
            (std::vector<std::string>{
                "Rule_Command* => <empty>\n", "PYX_Port? => <empty>\n", "<number*> => <number>\n",
                "<number*> => <number*> , <number>\n", "Single_ID_Or_List => { <number*> }\n",
                "Cmd_Get_Stat_Of_RuleSet => describe dnat stat of ruleset <string> PYX_Port? with "
                "Single_ID_Or_List?\n",
                "Rule_Command => Cmd_Get_Stat_Of_RuleSet ;\n",
                "Rule_Command* => Rule_Command* Rule_Command\n", "Firewall => Rule_Command*\n"}));
  // Five statements in one text produce many lines, so here each expected line need only occur
  // somewhere. Spelling is matched exactly, including Save_to? in one production and Save_To? in
  // another.
  std::vector<std::string> traces = parserTraces(
      "clear jumpto of ruleset 'a'; describe address of addrset 's'; config file 'f';"
      "config hoke 10.0.0.1:1 save to 'x'; debug xx 1;");
  for (const char* expected :
       {"Cmd_Clear_RuleSet_Jump => clear jumpto of ruleset <string> PYX_Port?\n",
        "Cmd_Get_Address_Of_AddrSet => describe address of addrset <string> PYX_Port?\n",
        "Save_to? => <empty>\n", "Cmd_Config => config file <file-name> Save_To?\n",
        "Save_to? => save to <string>\n", "Cmd_Config => config hoke <ip-port> Save_To?\n",
        "Rule_Command => Cmd_Config ;\n", "Cmd_Debug => debug <string> <number>\n",
        "Rule_Command => Cmd_Debug ;\n"})
    EXPECT_NE(std::find(traces.begin(), traces.end(), expected), traces.end()) << expected;
}

}  // namespace
