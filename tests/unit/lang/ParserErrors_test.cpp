// Each check of the grammar at its limit (accepted) and one past it (the
// exact error line and status), syntax errors, and lexical errors reaching
// the parse.
#include <gtest/gtest.h>

#include <string>

#include "LangParseHarness.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

std::string rule(const std::string& body) {
  return "create ruleset 'r' { rule " + body + "; };";
}

std::string tcpRule(const std::string& middle, const std::string& action = "drop") {
  return rule("1 in protocol tcp " + middle + " " + action);
}

struct ErrorCase {
  std::string text;
  FWStatus_t status;    // 0: the text is accepted
  std::string message;  // of the one "[ERROR] [<cmd>:line] " line
  int line = 1;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.text;
}

class ParserChecks : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserChecks, AcceptAtTheLimitAndReportOnePast) {
  const ErrorCase& c = GetParam();
  ParseOutcome outcome = parseText(c.text);
  EXPECT_FALSE(outcome.threw) << outcome.thrownText;
  if (c.status == 0) {
    EXPECT_EQ(outcome.result, 0) << onlyError(outcome);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_NE(outcome.commands, nullptr);
    return;
  }
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(onlyError(outcome), "[ERROR] [<cmd>:" + std::to_string(c.line) + "] " + c.message);
  EXPECT_EQ(outcome.commands, nullptr);
  EXPECT_FALSE(outcome.configSet);
}

const std::string k35(35, 'n');
const std::string k36(36, 'n');
const std::string k63(63, 'n');
const std::string k64(64, 'n');
const std::string k40(40, 'o');
const std::string kUuid = "12345678-1234-1234-1234-123456789abc";
const std::string kSpacedUuid = "12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc";

INSTANTIATE_TEST_SUITE_P(
    RuleNumbers, ParserChecks,
    ::testing::Values(
        ErrorCase{rule("4294967295 in protocol tcp from any to any drop"), 0, ""},
        ErrorCase{rule("4294967296 in protocol tcp from any to any drop"), 17,
                  "rule id value overflows"},
        ErrorCase{rule("1 at 4294967295 in protocol tcp from any to any drop"), 0, ""},
        ErrorCase{rule("1 at 4294967296 in protocol tcp from any to any drop"), 17,
                  "rule position value overflows"},
        ErrorCase{rule("1 in protocol 255 from any to any drop"), 0, ""},
        ErrorCase{rule("1 in protocol 256 from any to any drop"), 17,
                  "ip protocol value overflows"},
        ErrorCase{rule("1 in not protocol -1 from any to any drop"), 17,
                  "ip protocol value overflows"},
        ErrorCase{rule("1 in ethertype 65535 from any to any drop"), 0, ""},
        ErrorCase{rule("1 in not ethertype 65536 from any to any drop"), 17,
                  "ether type value overflows"},
        ErrorCase{rule("1 in protocol foo from any to any drop"), 50, "unknown protocol (foo)"},
        ErrorCase{rule("1 in protocol " + k64 + " from any to any drop"), 50,
                  ("unknown protocol (" + k64).substr(0, 63)}));

INSTANTIATE_TEST_SUITE_P(
    Ports, ParserChecks,
    ::testing::Values(ErrorCase{tcpRule("from any port 0 to any port 65535"), 0, ""},
                      ErrorCase{tcpRule("from any port 65536 to any"), 36,
                                "TCP/UDP port number (65536) is invalid"},
                      ErrorCase{tcpRule("from any to any not port -1"), 36,
                                "TCP/UDP port number (-1) is invalid"},
                      ErrorCase{tcpRule("from any port 100-70000 to any"), 36,
                                "TCP/UDP port number (70000) is invalid"},
                      ErrorCase{tcpRule("from any port { 80, 70000 } to any"), 36,
                                "TCP/UDP port number (70000) is invalid"},
                      ErrorCase{tcpRule("from any port { 70000-70001 } to any"), 36,
                                "TCP/UDP port number (70000) is invalid"},
                      ErrorCase{tcpRule("from any port 1-4294967376 to any"), 16,
                                "high bound of decimal range overflows - 1-4294967376"}));

INSTANTIATE_TEST_SUITE_P(
    Specs, ParserChecks,
    ::testing::Values(
        ErrorCase{rule("1 in protocol icmp icmptype 255 from any to any drop"), 0, ""},
        ErrorCase{rule("1 in protocol icmp icmptype 256 from any to any drop"), 17,
                  "icmp type overflows"},
        ErrorCase{rule("1 in protocol icmp not icmptype -1 from any to any drop"), 17,
                  "icmp type overflows"},
        ErrorCase{rule("1 in protocol icmp typecode 255:255 from any to any drop"), 0, ""},
        ErrorCase{rule("1 in protocol icmp typecode 256:1 from any to any drop"), 17,
                  "icmp type overflows"},
        ErrorCase{rule("1 in protocol icmp not typecode 3:256 from any to any drop"), 17,
                  "icmp code overflows"},
        ErrorCase{tcpRule("flag 0x1ff from any to any"), 0, ""},
        ErrorCase{tcpRule("flag { SYN, 0x200 } from any to any"), 17, "TCP flag value overflows"},
        ErrorCase{tcpRule("dscp 63 from any to any"), 0, ""},
        ErrorCase{tcpRule("dscp '3f' from any to any"), 0, ""},
        ErrorCase{tcpRule("dscp 64 from any to any"), 58, "bad dscp markings"},
        ErrorCase{tcpRule("dscp 256 from any to any"), 58, "bad dscp markings"},
        ErrorCase{tcpRule("option '" + k40 + "' from any to any"), 0, ""},
        ErrorCase{tcpRule("not option '" + k40 + "o' from any to any"), 39,
                  "TCP options is too long: 41"}));

INSTANTIATE_TEST_SUITE_P(
    Names, ParserChecks,
    ::testing::Values(
        ErrorCase{"create ruleset '" + k63 + "';", 0, ""},
        ErrorCase{"create ruleset '" + k64 + "';", 32, "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"create ruleset 'a' jumpto '" + k64 +
                      "' with { rule 1 in protocol any from any to any drop; };",
                  32, "ruleset name (" + k64 + ") is too long"},
        // Text reaches the log as an argument only, never as its format.
        ErrorCase{"create ruleset '%s%n%d" + k63 + "';", 32,
                  "ruleset name (%s%n%d" + k63 + ") is too long"},
        ErrorCase{"create addrset '" + k35 + "';", 0, ""},
        ErrorCase{"create addrset '" + k36 + "' { 10.0.0.1 };", 32,
                  "addrset name (" + k36 + ") is too long"},
        ErrorCase{tcpRule("from addrset '" + k35 + "' to any"), 0, ""},
        ErrorCase{tcpRule("from not '" + k36 + "' to any"), 32, "id is too long: " + k36},
        ErrorCase{tcpRule("from any to any", "jumpto '" + k63 + "'"), 0, ""},
        ErrorCase{tcpRule("from any to any", "jumpto '" + k64 + "'"), 32, "id is too long: " + k64},
        ErrorCase{rule("1 out protocol tcp from any to any snat addrset '" + k36 + "'"), 32,
                  "id is too long: " + k36},
        ErrorCase{tcpRule("from any to any", "dnat addrset '" + k36 + "' port 80"), 32,
                  "id is too long: " + k36}));

INSTANTIATE_TEST_SUITE_P(
    Actions, ParserChecks,
    ::testing::Values(
        ErrorCase{tcpRule("from any to any", "dnat addrset 'pool1' port 65535"), 0, ""},
        ErrorCase{tcpRule("from any to any", "dnat addrset 'pool1' port 70000"), 36,
                  "TCP/UDP port number (70000) is invalid"},
        ErrorCase{tcpRule("from any to any", "dnat addrset 'pool1' port 100-70000"), 36,
                  "TCP/UDP port number (70000) is invalid"},
        ErrorCase{tcpRule("from any to any", "dnat ip 10.0.0.1 port 70000"), 36,
                  "TCP/UDP port number (70000) is invalid"},
        ErrorCase{tcpRule("from any to any", "dnat addrset 'p' poolopt random 65535"), 0, ""},
        ErrorCase{tcpRule("from any to any", "dnat addrset 'p' poolopt random 65536"), 17,
                  "persist timeout value overflows"},
        ErrorCase{tcpRule("from any to any", "dnat ip 2001:db8::1-2001:db9::1"), 6,
                  "failed to replace NAT rule target ip range"}));

INSTANTIATE_TEST_SUITE_P(
    PortsAndConnections, ParserChecks,
    ::testing::Values(
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".001';", 0, ""},
        ErrorCase{"create ruleset 'a' of vnic 'bad';", 45, "invalid vnic uuid (bad)"},
        ErrorCase{"create ruleset 'a' to pyxswitch '" + kSpacedUuid + "' port 16777215;", 0, ""},
        ErrorCase{"create ruleset 'a' to pyxswitch 'bad' port 16777216;", 17,
                  "switch port number overflows"},
        ErrorCase{"create ruleset 'a' to pyxswitch 'bad' port 1;", 52, "invalid switch id (bad)"},
        ErrorCase{"set connection with from 10.0.0.1 port 65535 to any port 0;", 0, ""},
        ErrorCase{"set connection with from 10.0.0.1 port 65536 to any port 0;", 36,
                  "TCP/UDP port number (65536) is invalid"},
        ErrorCase{"set connection with from ::1 port 1 to any port 2;", 55,
                  "invalid address family"},
        ErrorCase{"set connection with from any:70000 to 10.0.0.1:1;", 36,
                  "port number (70000) is invalid"},
        ErrorCase{"set connection with { from any:1 to 10.0.0.300:1 };", 33,
                  "invalid ip address - 10.0.0.300"},
        ErrorCase{"set connection with from any:1 to 10.0.0.1:99999;", 36,
                  "port number (99999) is invalid"},
        ErrorCase{"create addrset 's' { 2001:db8::1-2001:db9::1 };", 16,
                  "failed to replace ip range ip 2001:db8::1-2001:db9::1 to cidr list"}));

INSTANTIATE_TEST_SUITE_P(
    SyntaxAndLexical, ParserChecks,
    ::testing::Values(
        ErrorCase{"", 0, ""}, ErrorCase{" /* only */ # comments\n", 0, ""},
        ErrorCase{"create ruleset;", 16,
                  "syntax error, unexpected ;, expecting double-quoted string"},
        ErrorCase{"create ruleset 'a'", 16, "syntax error, unexpected $end, expecting ;"},
        ErrorCase{"xyz;", 16, "syntax error, unexpected double-quoted string, expecting $end"},
        ErrorCase{"; ;", 16, "syntax error, unexpected ;, expecting $end"},
        ErrorCase{"create ruleset 'a' { rule 1 in protocol any from any to any drop; } ,", 16,
                  "syntax error, unexpected \",\", expecting ;"},
        ErrorCase{"create ruleset 'a';\n\ncreate ruleset;", 16,
                  "syntax error, unexpected ;, expecting double-quoted string", 3},
        ErrorCase{"create ruleset " + std::string(300, 'x') + ";", 31,
                  ("identifier is too long - " + std::string(300, 'x')).substr(0, 255)},
        // A lexical error between commands fails the parse instead of ending it.
        ErrorCase{"create ruleset 'a';\n3-1 create ruleset 'b';", 16, "reversed range - 3-1", 2},
        // An unknown character is refused instead of skipped.
        ErrorCase{tcpRule("from !10.0.0.1 to any"), 16, "Unrecognized token:  !"},
        ErrorCase{tcpRule("from ANY:80 to any"), 16, "Unrecognized token:  :"}));

}  // namespace
