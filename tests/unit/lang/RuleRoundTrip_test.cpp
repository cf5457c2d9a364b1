// Rule text -> rule -> 330-byte record and statement text -> parse again:
// the second rule has the same record and the same text; the same for the
// switch port a command names.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWRecords.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Rules, switch ports and a long script are parsed, printed and parsed again or compared piece by
// piece. parseRule wraps one rule in a ruleset, parses it, and keeps both its binary record and
// its printed text in a ParsedRule. The round trip feeds that text back into parseRule and
// compares the two results, so a form is judged against its own first parse and not against the
// spelling in the table. The switch port test does the same with whole commands, comparing the raw
// bytes of the port.
struct ParsedRule {
  bool ok = false;
  std::array<uint8_t, FWRule_t::kSize> record{};
  std::string text;
  std::string failure;
};

// The rule comes without its closing semicolon, which is added here. On a failed parse ok stays
// false and failure says why, so callers check ok before they use the record or text.
ParsedRule parseRule(const std::string& rule) {
  ParsedRule parsed;
  ParseOutcome outcome = parseText("create ruleset 'r' { " + rule + "; };");
  if (outcome.result != 0 || outcome.threw || !outcome.commands) {
    parsed.failure = std::to_string(outcome.result) + " " + onlyError(outcome) + outcome.thrownText;
    return parsed;
  }
  // A rule with ranges is preceded by the addrset commands made for them, so the ruleset is taken
  // from the end of the list.
  auto* command =
      dynamic_cast<CQrelFWCmdCreateRuleSet*>(outcome.commands->at(outcome.commands->size() - 1));
  if (command == nullptr || command->getRules().getRuleCount() != 1) {
    parsed.failure = "no ruleset command with one rule: " + outcome.commands->toString();
    return parsed;
  }
  const CQrelFWRule* built = command->getRules().getRule(0);
  uint32_t written = 0;
  // A short write counts as a failure too, since the unwritten bytes would stay zero in both
  // records and compare equal.
  parsed.ok = built->toMessage(parsed.record.data(), FWRule_t::kSize, &written) &&
              written == FWRule_t::kSize;
  parsed.text = built->toString();
  return parsed;
}

class RuleRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RuleRoundTrip, ReadsBackToTheSameRecordAndText) {
  ParsedRule first = parseRule(GetParam());
  ASSERT_TRUE(first.ok) << first.failure;
  std::string text = first.text;
  // pop_back on an empty string is undefined, so the text is checked first.
  ASSERT_FALSE(text.empty());
  text.pop_back();  // the statement's ";" is the list's separator here
  // The second input can differ in kind from the first. Rule 7 is written with ranges but prints
  // references to the sets src7 and dst7, and must still give the same record.
  ParsedRule second = parseRule(text);
  ASSERT_TRUE(second.ok) << first.text << " -> " << second.failure;
  EXPECT_EQ(second.record, first.record) << first.text;
  EXPECT_EQ(second.text, first.text);
}

// Each string is one test case, without a final semicolon. Several forms are not printed as they
// are written: the 40-character tag of rule 62 is cut to 31 by the first parse, so the second
// parse reads the short tag and has nothing left to cut. A new form of rule text belongs here once
// it can be both parsed and printed.
INSTANTIATE_TEST_SUITE_P(
    Forms, RuleRoundTrip,
    ::testing::Values(
        // addresses, plain and negated
        "rule 1 in protocol tcp from 10.0.0.1 to any drop",
        "rule 2 out protocol udp from not 10.0.0.0/8 to ip 10.1.2.3/255.255.0.0 accept",
        "rule 3 inout protocol tcp from 2001:db8::1 to not fe80::/10 reject",
        "rule 4 in protocol any from addrset 'web' to not 'db' drop",
        "rule 5 in ethertype 0x800 from 00:11:22:33:44:55 to not mac "
        "00:11:22:33:44:00/ff:ff:ff:ff:ff:00 drop",
        "rule 6 in ethertype any from 00:11:22:33:44:55-00:11:22:33:44:66 to any drop",
        "rule 7 in protocol tcp from 10.0.0.1-10.0.0.6 to not 10.0.1.1-10.0.1.2 drop",
        // ports
        "rule 10 in protocol tcp from any port 80 to any port 1000-2000 drop",
        "rule 11 in protocol tcp from any port { 80, 443, 8000-8080, } to any not port 22 drop",
        "rule 12 in protocol udp from any not port { 53, 67-68 } to any not port 100-200 drop",
        // protocols
        "rule 20 in protocol 6 from any to any drop",
        "rule 21 in protocol icmp from any to any drop",
        "rule 22 in not protocol udp from any to any drop",
        "rule 23 in not protocol 17 from any to any drop",
        "rule 24 in not ethertype 0x86dd from any to any drop",
        // specs
        "rule 30 in protocol tcp stateless from any to any drop",
        "rule 31 in protocol tcp dscp 10 from any to any drop",
        "rule 32 in protocol tcp flag { SYN, ACK } from any to any drop",
        "rule 33 in protocol tcp not flag RST from any to any drop",
        "rule 34 in protocol icmp icmptype 8 from any to any drop",
        "rule 35 in protocol icmp not typecode 3:4 from any to any drop",
        "rule 36 in protocol icmp typecode 8:0 from any to any drop",
        "rule 37 in protocol tcp with { stateless, dscp 10, flag 0x12, } from any to any drop",
        // actions
        "rule 40 in protocol tcp from any to any jumpto 'next'",
        "rule 41 in protocol tcp from any to any punt",
        "rule 42 in protocol tcp from any to any divert",
        "rule 43 in protocol tcp from any to any copy",
        "rule 44 in ethertype any from any to any macrewrite 10:11:22:33:44:55",
        "rule 45 out protocol tcp from any to any snat ip 1.2.3.4",
        "rule 46 out protocol tcp from any to any snat addrset 'pool'",
        "rule 47 in protocol tcp from any to any dnat ip 10.0.0.1 port 8080",
        "rule 48 in protocol tcp from any to any dnat addrset 'pool1' port 100-200 poolopt "
        "round-robin 300",
        "rule 49 in protocol tcp from any to any dnat addrset 'pool1' poolopt random",
        "rule 50 in protocol tcp from any to any dnat ip 10.0.0.0/24",
        "rule 51 in protocol tcp from any to any dnat ip 10.0.0.1-10.0.0.4",
        "rule 52 in protocol tcp from any to any drop with { log, copy, }",
        "rule 53 in protocol tcp from any to any accept with noflow as FTP",
        "rule 54 in protocol tcp from any to any pass as sunrpc",
        "rule 55 in protocol tcp from any to any deny with log as dcerpc",
        // family, position, tag
        "rule 60 at 7 in inet6 protocol tcp from any to any drop",
        "rule 61 in inet protocol tcp from 10.0.0.1 to any drop",
        "rule 62 in protocol tcp from any to any drop tag "
        "'0123456789012345678901234567890123456789'",
        "rule 63 in protocol 200 from any to any drop"));

// A switch port is printed as pyxport "<spaced id>:<number>" and read back
// to the same port, whatever number the record's 24 bits hold: a switch
// port's number is not a NIC's three-digit index.
TEST(SwitchPortRoundTrip, PrintedCommandsReadBackToTheSamePort) {
  const std::string id = "12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc";
  for (const char* command : {"describe count of ruleset", "destroy all ruleset",
                              "describe root ruleset", "describe rule count of ruleset 'r'"}) {
    // 999 is the last number that fits three digits and 1000 the first that does not; the mask is
    // the largest index the port can hold.
    for (const uint32_t number : {0u, 999u, 1000u, pyx_port_t::kIndexMask}) {
      const std::string text =
          std::string(command) + " of pyxswitch '" + id + "' port " + std::to_string(number) + ";";
      SCOPED_TRACE(text);
      ParseOutcome first = parseText(text);
      ASSERT_EQ(first.result, 0) << onlyError(first);
      // This reference points into the first outcome, which therefore has to stay alive until the
      // comparison after the second parse.
      const pyx_port_t& port = first.commands->at(0)->getPort();
      ASSERT_EQ(port.index(), number);
      const std::string printed = first.commands->at(0)->toString();
      // The colon before and the quote after the number pin it exactly: 0 must print as 0, not
      // padded to 000.
      EXPECT_NE(printed.find(" pyxport \"" + id + ":" + std::to_string(number) + "\""),
                std::string::npos)
          << printed;
      // A command's text has no closing semicolon, so one is added to make it a statement again.
      ParseOutcome second = parseText(printed + ";");
      ASSERT_EQ(second.result, 0) << printed << " -> " << onlyError(second);
      // The full raw port is compared, which covers the type and agent along with the id and
      // index.
      EXPECT_EQ(0, std::memcmp(second.commands->at(0)->getPort().raw, port.raw, pyx_port_t::kSize))
          << printed;
      EXPECT_EQ(second.commands->at(0)->toString(), printed);
    }
  }
}

}  // namespace

namespace {

// The scanner reads a large script a buffer at a time: tokens cut by a buffer
// end (names, IPv6 addresses, port sets) read as whole, and lines stay
// counted across buffers.
TEST(LargeScripts, ReadTheSameAsTheirStatementsOneByOne) {
  std::string script;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    // The suffix runs from 0 to 22 characters, so statement lengths vary and buffer ends fall in
    // different parts of a statement. For i = 24 the name is set_24x, the rule id 25 and the
    // address 2001:db8:24::25.
    std::string name = "set_" + std::to_string(i) + std::string(static_cast<size_t>(i % 23), 'x');
    std::string statement = "create ruleset '" + name + "' { rule " + std::to_string(i + 1) +
                            " in protocol tcp from 2001:db8:" + std::to_string(i % 9999) +
                            "::" + std::to_string(i % 97 + 1) +
                            " to any port { 80, 443, 8080 } drop; };";
    // Parsed alone, the short statement gives the reference text; the texts are joined in script
    // order to match what the whole list prints.
    ParseOutcome alone = parseText(statement);
    ASSERT_EQ(alone.result, 0) << onlyError(alone);
    expected += alone.commands->toString();
    script += statement + "\n";
  }
  // Guards the test itself: with fewer than 196608 characters the script might no longer cross
  // several buffer ends.
  ASSERT_GT(script.size(), size_t{3} * 65536);
  ParseOutcome whole = parseText(script);
  ASSERT_EQ(whole.result, 0) << onlyError(whole);
  EXPECT_EQ(whole.commands->toString(), expected);

  ParseOutcome broken = parseText(script + "\ncreate ruleset;\n");
  EXPECT_EQ(onlyError(broken),
            "[ERROR] [<cmd>:2002] syntax error, unexpected ;, expecting double-quoted string");
}

}  // namespace
