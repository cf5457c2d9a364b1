// What the grammar builds: address sets for ranges, connection records,
// switch-port designators, action flags, traces and protocol numbers.
#include <gtest/gtest.h>
#include <netdb.h>

#include <array>
#include <string>
#include <vector>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdSetConnectionByList.h"
#include "lang/LangDefaultPort.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Scripts go through parseText, and the tests look at the objects left in the returned command
// list. commandTexts renders that list in order, onlyRule picks a rule out of it, and
// firstConnection takes raw bytes from a serialised command. Address sets made from ranges stand
// in the list ahead of the ruleset that refers to them, so a command's place in the list matters.
// The rules and ports looked at belong to the ParseOutcome and are read while it is alive.
std::vector<std::string> commandTexts(const ParseOutcome& outcome) {
  std::vector<std::string> texts;
  if (!outcome.commands) return texts;
  for (size_t i = 0; i < outcome.commands->size(); ++i)
    texts.push_back(outcome.commands->at(i)->toString());
  return texts;
}

const CQrelFWRule* onlyRule(const ParseOutcome& outcome) {
  // The empty list is ruled out first, because size() - 1 would wrap to a huge index.
  if (!outcome.commands || outcome.commands->size() == 0) return nullptr;
  // The ruleset is the last command: a script with one range gives the addrset command at 0 and
  // the ruleset at 1. Another kind of command in that place makes the cast, and so the result,
  // null.
  auto* command =
      dynamic_cast<CQrelFWCmdCreateRuleSet*>(outcome.commands->at(outcome.commands->size() - 1));
  return command ? command->getRules().getRule(0) : nullptr;
}

TEST(RangeToSet, ASourceRangeBecomesASetCreatedBeforeTheRuleset) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 5 in protocol tcp from 10.0.0.1-10.0.0.6 to any drop; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  std::vector<std::string> texts = commandTexts(outcome);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "create addrset src5 with {ip 10.0.0.1, ip 10.0.0.2/31, ip 10.0.0.4/31, ip 10.0.0.6}");
  const CQrelFWRule* rule = onlyRule(outcome);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->getSource()->toString(), "addrset src5");
}

TEST(RangeToSet, NotNegatesTheReferenceNotTheSet) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 7 in protocol tcp from any to not 10.0.0.1-10.0.0.2 drop; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  std::vector<std::string> texts = commandTexts(outcome);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "create addrset dst7 with {ip 10.0.0.1, ip 10.0.0.2}");
  EXPECT_EQ(onlyRule(outcome)->getDestination()->toString(), "not addrset dst7");
}

TEST(RangeToSet, SetsComeInSourceDestinationTargetOrderNamedByTheSignedId) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 4294967295 in protocol tcp from 10.0.0.1-10.0.0.2 to "
      "10.0.1.1-10.0.1.2 dnat ip 10.0.2.1-10.0.2.2; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  std::vector<std::string> texts = commandTexts(outcome);
  // Three ranges give three sets, and the ruleset comes fourth. The id 4294967295 is 2^32 - 1,
  // which reads as -1 in a signed 32-bit number, hence names such as src-1.
  ASSERT_EQ(texts.size(), 4u);
  // rfind with position 0 matches at the start of the text or nowhere, so this is a prefix test.
  // The blank at the end of the prefix makes sure the set's name stops there.
  EXPECT_EQ(texts[0].rfind("create addrset src-1 ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("create addrset dst-1 ", 0), 0u) << texts[1];
  EXPECT_EQ(texts[2], "create addrset target-1 with {ip 10.0.2.1, ip 10.0.2.2}");
  auto* dnat = dynamic_cast<const CQrelFWRuleActionDNAT*>(onlyRule(outcome)->getAction());
  ASSERT_NE(dnat, nullptr);
  EXPECT_EQ(dnat->getNatAddress()->toString(), "addrset target-1");
}

TEST(RangeToSet, AnIPv6RangeThatCannotBeSplitStaysARange) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 5 in protocol tcp from 2001:db8::1-2001:db9::1 to any drop; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  // The ends differ by one in the second 16-bit group, which is a distance of 2^96 addresses. A
  // single command means no set was made, and the rule holds the range itself.
  ASSERT_EQ(outcome.commands->size(), 1u);
  EXPECT_EQ(onlyRule(outcome)->getSource()->getType(), FW_OBJ_ADDRESS_IPV6_RANGE);
}

TEST(RangeToSet, AListMemberRangeIsSplitButAWholeRangeStays) {
  // The braces make the difference: a range inside them is split as in a rule, while a range that
  // is the whole definition is kept as one member. The comma before the closing brace is accepted
  // and adds no member.
  ParseOutcome listed = parseText("create addrset 's' { 10.0.0.1-10.0.0.6, };");
  ParseOutcome whole = parseText("create addrset 's' 10.0.0.1-10.0.0.6;");
  EXPECT_EQ(commandTexts(listed),
            (std::vector<std::string>{"create addrset s with {ip 10.0.0.1, ip 10.0.0.2/31, ip "
                                      "10.0.0.4/31, ip 10.0.0.6}"}));
  EXPECT_EQ(commandTexts(whole),
            (std::vector<std::string>{"create addrset s with {ip 10.0.0.1-10.0.0.6}"}));
}

// Serialises the first command and returns the 40 bytes that start at offset 8 of its body. A
// command of another type or a failed write gives a record of zeros, which cannot equal the
// expected one, so the caller's comparison fails.
std::array<uint8_t, 40> firstConnection(const ParseOutcome& outcome) {
  std::array<uint8_t, 40> record{};
  auto* command = dynamic_cast<CQrelFWCmdSetConnectionByList*>(outcome.commands->at(0));
  if (command == nullptr) return record;
  // getMsgSize must cover at least 48 bytes once a connection is present, because the copy below
  // reads offsets 8 to 47.
  std::vector<uint8_t> body(command->getMsgSize());
  uint32_t written = 0;
  if (command->writeBody(body.data(), static_cast<uint32_t>(body.size()), &written, 0))
    std::copy(body.begin() + 8, body.begin() + 48, record.begin());
  return record;
}

TEST(Connections, RecordsCarryAddressesAndNetworkOrderPorts) {
  std::array<uint8_t, 40> expected{};
  expected[0] = expected[1] = expected[2] = expected[3] = 0xFF;
  expected[16] = 10;
  expected[19] = 1;
  // Ports go high byte first: source port 80 is 0x0050 and destination port 443 is 0x01BB.
  expected[32] = 0x00;
  expected[33] = 0x50;
  expected[34] = 0x01;
  expected[35] = 0xBB;
  // The colon form and the braced form with the port keyword must produce the same bytes.
  for (const char* text : {"set connection with from any:80 to 10.0.0.1:443;",
                           "set connection with { from any port 80 to 10.0.0.1 port 443 };"}) {
    ParseOutcome outcome = parseText(text);
    ASSERT_EQ(outcome.result, 0) << text << onlyError(outcome);
    EXPECT_EQ(firstConnection(outcome), expected) << text;
  }
}

TEST(Designators, AnAbsentPortIsTheFreshDefaultOfEveryParse) {
  pyx_port_t other;
  other.clear();
  other.setAgent("someone-else");
  other.setType(1);
  // A foreign default is published before the parse, so a parse that picked up the leftover value
  // would show type 1 and the wrong agent in its command.
  LangPublishDefaultPort(other);
  ParseOutcome outcome = parseText("create ruleset 'a';");
  ASSERT_EQ(outcome.result, 0);
  const pyx_port_t& port = outcome.commands->at(0)->getPort();
  EXPECT_EQ(port.type(), 0u);
  EXPECT_EQ(port.agent(), "ostrel-sfw");
  // The parse replaces the published default as well, not just the port inside its own command.
  EXPECT_EQ(LangReadDefaultPort().agent(), "ostrel-sfw");
}

TEST(Designators, VnicAndSwitchFormsFillIdIndexTypeAndAgent) {
  struct Case {
    std::string text;
    std::string id;
    uint32_t index;
    uint32_t type;
  };
  // This is the form in which id() gives the identifier back: byte pairs parted by blanks, with
  // one dash after the eighth byte. The compact form with four dashes is turned into it.
  const std::string spaced = "12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc";
  // A vnic gives type 1, while pyxport and pyxswitch both give type 2. The index follows a dot or
  // colon inside the designator, or the port keyword after a pyxswitch, and is read as decimal, so
  // 007 is 7. 16777215 is 2^24 - 1, the largest value 24 bits hold.
  for (const Case& c : std::vector<Case>{
           {"create ruleset 'a' of vnic 12345678-1234-1234-1234-123456789abc.007;", spaced, 7, 1},
           {"create ruleset 'a' to pyxport '12345678-1234-1234-1234-123456789abc.002';", spaced, 2,
            2},
           {"create ruleset 'a' of pyxswitch '" + spaced + "' port 16777215;", spaced, 16777215, 2},
           // Blanks after the spaced form's '-' and before an index.
           {"create ruleset 'a' of vnic '12345678-1234-1234-1234-123456789abc. 7';", spaced, 7, 1},
           {"create ruleset 'a' to pyxport '12 34 56 78 12 34 12 34- 12 34 12 34 56 78 9a bc: 2';",
            spaced, 2, 2},
           {"create ruleset 'a' of pyxswitch '12 34 56 78 12 34 12 34-\t12 34 12 34 56 78 9a bc' "
            "port 5;",
            spaced, 5, 2}}) {
    ParseOutcome outcome = parseText(c.text);
    ASSERT_EQ(outcome.result, 0) << c.text << onlyError(outcome);
    const pyx_port_t& port = outcome.commands->at(0)->getPort();
    EXPECT_EQ(port.id(), c.id) << c.text;
    EXPECT_EQ(port.index(), c.index) << c.text;
    EXPECT_EQ(port.type(), c.type) << c.text;
    EXPECT_EQ(port.agent(), "ostrel-sfw") << c.text;
  }
}

TEST(ActionFlags, ADuplicateFlagWarnsOnceAndKeepsTheFlag) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 1 in protocol tcp from any to any drop with { log, log }; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  int warnings = 0;
  // The whole line is compared, newline included, so other warnings do not add to the count.
  for (const std::string& line : outcome.lines)
    if (line == "[WARN] duplicate rule action flag: log\n") ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(onlyRule(outcome)->getAction()->hasLog());
}

TEST(RuleParts, TagIsCutTo31AndAbsentPositionIsZero) {
  ParseOutcome outcome = parseText(
      "create ruleset 'r' { rule 1 in protocol tcp from any to any drop tag "
      "'0123456789012345678901234567890123456789'; };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  // The tag has 40 characters; the 31 kept are three runs of 0 to 9 and one more 0.
  EXPECT_STREQ(onlyRule(outcome)->getTag(), "0123456789012345678901234567890");
  EXPECT_EQ(onlyRule(outcome)->getPosition(), 0);
}

TEST(Traces, ParserAndLexerWriteTheirLinesOnlyWhenAsked) {
  // The untraced parse has to run before the ScopedLevel objects below raise the levels.
  ParseOutcome quiet = parseText("create ruleset 'a';");
  for (const std::string& line : quiet.lines) EXPECT_EQ(line.find("[DEBUG("), std::string::npos);

  ScopedLevel parser(FW_LOG_PARSER, 1);
  ScopedLevel lexer(FW_LOG_LEXER, 1);
  ParseOutcome traced = parseText("create ruleset 'a';\n");
  // The order shows when the parser needs a lookahead token. The empty command list is reduced
  // before a token is read, but the missing port is settled after the lexer has delivered the
  // semicolon, because a port could still have followed the name.
  std::vector<std::string> expected = {
      "[DEBUG(parser)]     Rule_Command* => <empty>\n",
      "[DEBUG(parser)] created cmd list\n\n",
      "[DEBUG(lexer)] *CREATE* \n",
      "[DEBUG(lexer)] *RULESET* \n",
      "[DEBUG(lexer)] string('a') \n",
      "[DEBUG(lexer)] ; \n",
      "[DEBUG(parser)]     PYX_Port? => <empty>\n",
      "[DEBUG(parser)]     Cmd_Create_RuleSet => create ruleset <string> PYX_Port?\n",
      "[DEBUG(parser)]     Rule_Command => Cmd_Create_RuleSet ;\n",
      "[DEBUG(parser)]     Rule_Command* => Rule_Command* Rule_Command\n",
      "[DEBUG(parser)] adding cmd to cmd list\n\n",
      "[DEBUG(lexer)] \n\n",
      "[DEBUG(parser)]     Firewall => Rule_Command*\n"};
  // Both sources are gathered into one sequence, so their interleaving is checked too; lines with
  // other prefixes are left out.
  std::vector<std::string> debug;
  for (const std::string& line : traced.lines)
    if (line.rfind("[DEBUG(parser)]", 0) == 0 || line.rfind("[DEBUG(lexer)]", 0) == 0)
      debug.push_back(line);
  EXPECT_EQ(debug, expected);
}

}  // namespace

namespace {

// The rules of a parse live as long as the list that holds its commands, even
// after they move to another list and their own list is gone.
TEST(ParsedObjects, OutliveTheirListWhenMergedIntoAnother) {
  ParseOutcome first =
      parseText("create ruleset 'a' { rule 1 in protocol tcp from any to any drop; };");
  ParseOutcome second = parseText(
      "create ruleset 'b' { rule 2 out protocol udp from 10.0.0.1 to any port 53 accept; };");
  ASSERT_EQ(first.result, 0) << onlyError(first);
  ASSERT_EQ(second.result, 0) << onlyError(second);
  ASSERT_TRUE(first.commands->merge(second.commands.get()));
  // The emptied list is destroyed before the text is read, so a rule that still leaned on its old
  // list would be caught here.
  second.commands.reset();
  ASSERT_EQ(first.commands->size(), 2u);
  EXPECT_EQ(first.commands->toString(),
            "create ruleset a with {\nrule 1 at 0 in protocol tcp from any to any drop;\n\n}\n;\n"
            "create ruleset b with {\nrule 2 at 0 out protocol udp from ip 10.0.0.1 to any port "
            "53 accept;\n\n}\n;\n");
}

}  // namespace

namespace {

// Protocol names are looked up in the protocol database and the last few
// answers kept per thread: a name answers the same wherever it falls among
// them, and a name near a kept one is looked up, not taken for it.
TEST(ProtocolNames, AnswerAsTheDatabaseWhateverTheRecentAnswersHold) {
  // tcp comes back after five other names, then after three, and finally right after itself, so it
  // is asked for at different distances from its last answer.
  const std::vector<std::string> names = {"tcp", "udp", "icmp", "gre",  "esp", "ah",
                                          "tcp", "gre", "udp",  "icmp", "tcp", "tcp"};
  std::string script = "create ruleset 'r' {";
  for (size_t i = 0; i < names.size(); ++i)
    script +=
        " rule " + std::to_string(i + 1) + " in protocol " + names[i] + " from any to any drop;";
  ParseOutcome outcome = parseText(script + " };");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  auto* command = dynamic_cast<CQrelFWCmdCreateRuleSet*>(outcome.commands->at(0));
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->getRules().getRuleCount(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    // The expected number comes from the host's own protocol database, so a name missing there
    // stops the test. The entry is read before the next call can overwrite its static storage.
    const protoent* entry = getprotobyname(names[i].c_str());
    ASSERT_NE(entry, nullptr) << names[i];
    EXPECT_EQ(command->getRules().getRule(static_cast<int>(i))->getProtocol()->getNumber(),
              entry->p_proto)
        << names[i];
  }
  // Rule 1 looks up tcp just before the near name, so tcp is a fresh answer. The names are one
  // character longer, one shorter, and 15 and 16 characters long with the same start.
  for (const std::string near : {"tcpx", "tc", "tcp0123456789ab", "tcp0123456789abc"}) {
    ParseOutcome refused = parseText(
        "create ruleset 'r' { rule 1 in protocol tcp from any to any "
        "drop; rule 2 in protocol " +
        near + " from any to any drop; };");
    EXPECT_EQ(onlyError(refused).find("unknown protocol (" + near + ")") != std::string::npos, true)
        << near << ": " << onlyError(refused);
  }
}

}  // namespace
