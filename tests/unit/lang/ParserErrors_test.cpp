// Each check of the grammar at its limit (accepted) and one past it (the
// exact error line and status), syntax errors, and lexical errors reaching
// the parse.
#include <gtest/gtest.h>

#include <string>

#include "LangParseHarness.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Gives the parser one text at a time and checks that it is either accepted or refused with one
// exact status, line number and message. Small builders wrap a fragment in a complete statement,
// so that a row shows just the part under test. All the tables run through the same ParserChecks
// body, where status 0 in a row selects the accepting branch. Many rows come in pairs, a value at
// its limit and the next one past it, so the name constants and list builders have to hit those
// limits exactly.
std::string rule(const std::string& body) {
  return "create ruleset 'r' { rule " + body + "; };";
}

// The middle part goes between the protocol and the action. For example, "dscp 63 from any to any"
// becomes "create ruleset 'r' { rule 1 in protocol tcp dscp 63 from any to any drop; };".
std::string tcpRule(const std::string& middle, const std::string& action = "drop") {
  return rule("1 in protocol tcp " + middle + " " + action);
}

// For an accepted text the message and line are not looked at, which is why such rows leave the
// message empty.
struct ErrorCase {
  std::string text;
  FWStatus_t status;    // 0: the text is accepted
  std::string message;  // of the one "[ERROR] [<cmd>:line] " line
  // Rows name a line only when the error comes after a newline; the others rely on this default.
  int line = 1;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.text;
}

class ParserChecks : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserChecks, AcceptAtTheLimitAndReportOnePast) {
  const ErrorCase& c = GetParam();
  ParseOutcome outcome = parseText(c.text);
  // Checked before the branch, because neither an accepted nor a refused text may end in an
  // exception.
  EXPECT_FALSE(outcome.threw) << outcome.thrownText;
  // Accepted rows leave here, since the checks below describe a failed parse.
  if (c.status == 0) {
    EXPECT_EQ(outcome.result, 0) << onlyError(outcome);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_NE(outcome.commands, nullptr);
    return;
  }
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(onlyError(outcome), "[ERROR] [<cmd>:" + std::to_string(c.line) + "] " + c.message);
  // A failed parse must hand out nothing, even when commands or config clauses earlier in the same
  // text were read without error.
  EXPECT_EQ(outcome.commands, nullptr);
  EXPECT_FALSE(outcome.configSet);
}

// The longest addrset name that is accepted; k36 is the shortest one refused. The pair k63 and k64
// does the same for ruleset names.
const std::string k35(35, 'n');
const std::string k36(36, 'n');
const std::string k63(63, 'n');
const std::string k64(64, 'n');
// The longest TCP option text accepted. Rows append one more letter to get the refused length of
// 41.
const std::string k40(40, 'o');
const std::string kUuid = "12345678-1234-1234-1234-123456789abc";
// The same sixteen bytes as kUuid, written as two runs of eight two-digit groups with a '-'
// between the runs.
const std::string kSpacedUuid = "12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc";
// Differs from kSpacedUuid in the eighth group alone, where 0X stands in place of two hex digits.
const std::string kSpacedZeroX = "12 34 56 78 12 34 12 0X-12 34 12 34 56 78 9a bc";
// Joins the seventh and eighth groups into one of four digits, so the first run has seven groups
// instead of eight.
const std::string kSpacedLongGroup = "12 34 56 78 12 34 1234-12 34 12 34 56 78 9a bc";
// Has a blank after the '-', which the spaced form allows; rows with this id are accepted.
const std::string kSpacedDashBlank = "12 34 56 78 12 34 12 34- 12 34 12 34 56 78 9a bc";

// The limits follow the width of each number: 4294967295 is the largest 32-bit value, 255 the
// largest in one byte and 65535 the largest in two. A protocol of -1 is reported as an overflow
// too. An unknown protocol name has its own status, and its message is cut to 63 characters:
// "unknown protocol (" takes 18, so 45 of the 64 letters remain and the closing bracket is lost.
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

// Both 0 and 65535 are accepted, and a refused port is quoted in the message. In 100-70000 that is
// the high bound; in 70000-70001 both bounds are too large and the low one is reported. The last
// row fails earlier, with status 16, because its bound does not fit 32 bits: 4294967376 is
// 4294967296 + 80, so a value cut to 32 bits would have passed as port 80.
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

// A quoted dscp is read as hex, so '3f' is 63 and lands on the limit. The flag limit 0x1ff is nine
// bits, and 0x200 is the first value past it, refused here inside a list. For typecode the message
// tells which half was too large: 256:1 fails on the type and 3:256 on the code. An option text is
// reported by its length, not quoted like a name.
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

// Ruleset names may have 63 characters and addrset names 35. The wording depends on where the name
// stands: creating a set, or giving a jumpto with its rules, reports a "ruleset name" or "addrset
// name", while a name used inside a rule reports "id is too long". The name with percent signs has
// 6 + 63 = 69 characters, so it is refused for its length and has to come back in the message
// unchanged.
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

// A dnat port is checked for an addrset target and for an ip target, and in a range the high bound
// is checked as well. The persist timeout after "poolopt random" ends at 65535. The IPv6 range has
// bounds 2^96 addresses apart and is refused with status 6; the same bounds in an addrset give
// status 16 and another message.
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

// Of two errors in one text, the port number is reported before the switch id: 'bad' with port
// 16777216 gives the overflow, and with port 1 the invalid id. The number 16777215 is 2^24 - 1.
// Expected messages longer than 63 characters are cut by substr: with ".001 junk" the whole would
// be 19 + 36 + 10 = 65 characters, so the last two, "k)", are missing. In connections, a port
// written after a colon is reported without the words "TCP/UDP" that the "port" form has.
INSTANTIATE_TEST_SUITE_P(
    PortsAndConnections, ParserChecks,
    ::testing::Values(
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".001';", 0, ""},
        ErrorCase{"create ruleset 'a' of vnic 'bad';", 45, "invalid vnic uuid (bad)"},
        ErrorCase{"create ruleset 'a' to pyxswitch '" + kSpacedUuid + "' port 16777215;", 0, ""},
        ErrorCase{"create ruleset 'a' to pyxswitch 'bad' port 16777216;", 17,
                  "switch port number overflows"},
        ErrorCase{"create ruleset 'a' to pyxswitch 'bad' port 1;", 52, "invalid switch id (bad)"},
        // An id is read whole: no text after it, and no group or index with a
        // sign, which the number readers would take as a byte or an index.  The
        // message keeps 63 characters.
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".001 ';", 0, ""},
        ErrorCase{"create ruleset 'a' of pyxport '" + kSpacedUuid + ":3';", 0, ""},
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".001 junk';", 45,
                  ("invalid vnic uuid (" + kUuid + ".001 junk)").substr(0, 63)},
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".+01';", 45,
                  "invalid vnic uuid (" + kUuid + ".+01)"},
        ErrorCase{"create ruleset 'a' of vnic '+2345678-1234-1234-1234-123456789abc.001';", 45,
                  "invalid vnic uuid (+2345678-1234-1234-1234-123456789abc.001)"},
        ErrorCase{"create ruleset 'a' of pyxport '" + kSpacedUuid + ":-0';", 45,
                  ("invalid vnic uuid (" + kSpacedUuid + ":-0)").substr(0, 63)},
        ErrorCase{
            "create ruleset 'a' to pyxswitch '12 34 56 78 12 34 12 -1-12 34 12 34 56 78 9a bc' "
            "port 1;",
            52, "invalid switch id (12 34 56 78 12 34 12 -1-12 34 12 34 56 78 9a"},
        ErrorCase{"create ruleset 'a' to pyxswitch '" + kSpacedUuid + " 00' port 1;", 52,
                  ("invalid switch id (" + kSpacedUuid + " 00)").substr(0, 63)},
        // Each group is read as written: a "0x", a canonical group short of a
        // digit or with a blank inside, a spaced group of four digits are
        // not read as bytes.  One-digit spaced groups and capitals pass.
        ErrorCase{"create ruleset 'a' of vnic '12345678-1234-120x-1234-123456789abc.001';", 45,
                  "invalid vnic uuid (12345678-1234-120x-1234-123456789abc.001)"},
        ErrorCase{"create ruleset 'a' of vnic '1234567-1234-1234-1234-123456789abc.001';", 45,
                  "invalid vnic uuid (1234567-1234-1234-1234-123456789abc.001)"},
        ErrorCase{"create ruleset 'a' of vnic '1234 5678-1234-1234-1234-123456789abc.001';", 45,
                  "invalid vnic uuid (1234 5678-1234-1234-1234-123456789abc.001)"},
        ErrorCase{"create ruleset 'a' of pyxport '" + kSpacedZeroX + ":3';", 45,
                  ("invalid vnic uuid (" + kSpacedZeroX + ":3)").substr(0, 63)},
        ErrorCase{"create ruleset 'a' to pyxswitch '" + kSpacedLongGroup + "' port 1;", 52,
                  ("invalid switch id (" + kSpacedLongGroup + ")").substr(0, 63)},
        ErrorCase{"create ruleset 'a' of vnic '12345678-1234-1234-1234-123456789ABC.1';", 0, ""},
        ErrorCase{"create ruleset 'a' to pyxswitch '1 2 3 4 5 6 7 8-9 A B C D E F 0' port 1;", 0,
                  ""},
        // A blank may follow the spaced form's '-' or stand before an index,
        // but no canonical group starts with one.
        ErrorCase{"create ruleset 'a' of vnic '12345678-1234-1234-1234-123456789abc. 1';", 0, ""},
        ErrorCase{"create ruleset 'a' of pyxport '" + kSpacedDashBlank + ": 3';", 0, ""},
        ErrorCase{"create ruleset 'a' to pyxswitch '" + kSpacedDashBlank + "' port 1;", 0, ""},
        ErrorCase{"create ruleset 'a' of vnic '12345678- 1234-1234-1234-123456789abc.001';", 45,
                  "invalid vnic uuid (12345678- 1234-1234-1234-123456789abc.001)"},
        // A switch port's number fills the record's 24 bits; a NIC index
        // keeps three digits.
        ErrorCase{"create ruleset 'a' of pyxport '" + kSpacedUuid + ":16777215';", 0, ""},
        ErrorCase{"create ruleset 'a' of pyxport '" + kUuid + ".1000';", 0, ""},
        ErrorCase{"create ruleset 'a' of pyxport '" + kUuid + ".16777216';", 45,
                  ("invalid vnic uuid (" + kUuid + ".16777216)").substr(0, 63)},
        ErrorCase{"create ruleset 'a' of pyxport '" + kUuid + ".-1';", 45,
                  "invalid vnic uuid (" + kUuid + ".-1)"},
        ErrorCase{"create ruleset 'a' of vnic '" + kUuid + ".1000';", 45,
                  "invalid vnic uuid (" + kUuid + ".1000)"},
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

// An empty text and one with just comments are accepted, and the shared body still expects a
// non-null command list for them. An unquoted word such as xyz is the same token as a quoted one,
// hence "double-quoted string" in its message, and $end is the parser's name for the end of the
// text. The overlong identifier's message is cut to 255 characters: "identifier is too long - "
// takes 25, which leaves 230 of the 300 letters.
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

// The longest agent name accepted; k32 is one past it.
const std::string k31(31, 'g');
const std::string k32(32, 'g');
// The longest name accepted when "set root ruleset" is given a single name. With two names, each
// may have 63 characters.
const std::string k60(60, 'n');
const std::string k61(61, 'n');

// Ranges of two host addresses each: the list reaches the command with twice
// as many members as it has ranges.
std::string spoofGuardRanges(int ranges, bool oneMore) {
  std::string text = "create spoofguard with ip {";
  for (int i = 0; i < ranges; ++i)
    text += " 10.0." + std::to_string(i) + ".1-10.0." + std::to_string(i) + ".2,";
  // An address outside 10.0.x.x, so it cannot repeat one from the loop; the total becomes odd.
  if (oneMore) text += " 10.1.0.1,";
  // The comma left after the last member is not trimmed, because the list accepts one there.
  return text + " } and mac 00:11:22:33:44:55;";
}

std::string timeoutValues(int count) {
  std::string text = "set timeout to '";
  // A tab follows each even number and a comma each odd one, so both separators are tried: a count
  // of 3 gives "0", tab, "1", comma, "2", tab. The last value is followed by a separator too. The
  // brackets round the choice are needed because + binds tighter than ?:.
  for (int i = 0; i < count; ++i) text += std::to_string(i) + (i % 2 ? "," : "\t");
  return text + "';";
}

// When both names of "set jumpto" are too long, the first is reported: the second has an extra x,
// which the expected message lacks. One empty root ruleset name is accepted, but two empty ones
// are refused with status 3. A start given with "from" is a rule position for rules and stats and
// a rule index for the list of rulesets, and the message follows that. Ids in a list are checked
// one by one, so a good first id does not hide a bad second one.
INSTANTIATE_TEST_SUITE_P(
    RuleSetCommands, ParserChecks,
    ::testing::Values(
        ErrorCase{"destroy ruleset '" + k63 + "';", 0, ""},
        ErrorCase{"destroy ruleset '" + k64 + "';", 32, "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"set jumpto of ruleset '" + k64 + "' as '" + k64 + "x';", 32,
                  "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"set jumpto of ruleset 'a' as '" + k64 + "';", 32,
                  "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"describe dnat stat of ruleset '" + k64 + "' with 1;", 32,
                  "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"set root ruleset '" + k60 + "';", 0, ""},
        ErrorCase{"set root ruleset '" + k61 + "';", 32,
                  "root ruleset name (" + k61 + ") is too long"},
        ErrorCase{"set root ruleset '" + k63 + "' and '" + k63 + "';", 0, ""},
        ErrorCase{"set root ruleset 'a' and '" + k64 + "';", 32,
                  "ruleset name (" + k64 + ") is too long"},
        ErrorCase{"set root ruleset '';", 0, ""},
        ErrorCase{"set root ruleset '' and '';", 3, "root ruleset name is empty"},
        ErrorCase{"describe rule of ruleset 'a' from 4294967295;", 0, ""},
        ErrorCase{"describe rule of ruleset 'a' from 4294967296;", 17,
                  "rule position value overflows"},
        ErrorCase{"describe snat stat of ruleset 'a' from 4294967296;", 17,
                  "rule position value overflows"},
        ErrorCase{"describe list of ruleset from 4294967296;", 17, "rule index value overflows"},
        ErrorCase{"describe rule of ruleset 'a' with { 1, 4294967295 };", 0, ""},
        ErrorCase{"describe rule of ruleset 'a' with { 1, 4294967296 };", 17,
                  "rule id value overflows"},
        ErrorCase{"describe stat of ruleset 'a' with 4294967296;", 17, "rule id value overflows"}));

// With a long name and a start of 4294967296 in one command, the name is reported, so it is
// checked before the index. The connection stat start is not held to 32 bits: 9223372036854775807,
// which is 2^63 - 1, is accepted. For spoofguard the limit applies to the expanded addresses and
// not to the ranges as written: 128 ranges of two give 256 and pass, and one more address gives
// the 257 named in the message.
INSTANTIATE_TEST_SUITE_P(
    StoreCommands, ParserChecks,
    ::testing::Values(
        ErrorCase{"destroy addrset '" + k35 + "';", 0, ""},
        ErrorCase{"destroy addrset '" + k36 + "';", 32, "addrset name (" + k36 + ") is too long"},
        ErrorCase{"delete all from addrset '" + k36 + "';", 32,
                  "addrset name (" + k36 + ") is too long"},
        ErrorCase{"describe size of addrset '" + k36 + "';", 32,
                  "addrset name (" + k36 + ") is too long"},
        ErrorCase{"describe address of addrset '" + k36 + "' from 4294967296;", 32,
                  "addrset name (" + k36 + ") is too long"},
        ErrorCase{"describe address of addrset 's' from 4294967296;", 17,
                  "addrset index value overflows"},
        ErrorCase{"describe list of addrset from 4294967295;", 0, ""},
        ErrorCase{"describe list of addrset from 4294967296;", 17,
                  "addrset list index value overflows"},
        ErrorCase{"describe connection stat from 9223372036854775807;", 0, ""},
        ErrorCase{"create spoofguard with addrset '" + k35 + "' and mac 00:11:22:33:44:55;", 0, ""},
        ErrorCase{"create spoofguard with addrset '" + k36 + "' and mac 00:11:22:33:44:55;", 32,
                  "id is too long: " + k36},
        ErrorCase{spoofGuardRanges(128, false), 0, ""},
        ErrorCase{spoofGuardRanges(128, true), 7, "too many spoofguard addresses: 257"}));

// The word before "strict" has to be tcp as a whole; tcpx is refused. A list of timeouts needs
// exactly 20 values, so both 19 and 21 fail. The debug level ends at 15, and 4294967296 is tried
// because cutting it to 32 bits would give 0, an allowed level. In the last two rows a config
// clause has already been read when the error comes, and the shared body checks that no
// configuration is handed out.
INSTANTIATE_TEST_SUITE_P(
    SettingCommands, ParserChecks,
    ::testing::Values(
        ErrorCase{"enable udp strict;", 16, "expecting keyword tcp"},
        ErrorCase{"describe tcpx strict;", 16, "expecting keyword tcp"},
        ErrorCase{"set timeout dfw.ts_diff to 4294967295;", 0, ""},
        ErrorCase{"set timeout dfw.ts_diff to 4294967296;", 17, "invalid timeout value"},
        ErrorCase{"set timeout dfw.none to 1;", 56, "unrecognized timeout id 21"},
        ErrorCase{"describe timeout dfw.none;", 56, "unrecognized timeout id 21"},
        ErrorCase{timeoutValues(20), 0, ""}, ErrorCase{timeoutValues(19), 16, "invalid timeouts"},
        ErrorCase{timeoutValues(21), 16, "invalid timeouts"}, ErrorCase{"debug PF 15;", 0, ""},
        ErrorCase{"debug cp 16;", 17, "debug level value overflows"},
        ErrorCase{"debug xx 4294967296;", 17, "debug level value overflows"},
        ErrorCase{"config default agent '" + k31 + "' and vnic '" + kUuid + ".001';", 0, ""},
        ErrorCase{"config default agent '" + k32 + "' and vnic '" + kUuid + ".001';", 31,
                  "agent name (" + k32 + ") is too long"},
        // A stored configuration goes with the failed parse.
        ErrorCase{"config file '/tmp/a';\nconfig socket 10.0.0.1:4000;\nxyz;", 16,
                  "syntax error, unexpected double-quoted string, expecting $end", 3},
        ErrorCase{"config device '/dev/x'; debug cp 16;", 17, "debug level value overflows"}));

// These messages come from the generated parser and list the tokens it could have taken next.
// Bison names at most four and leaves the list out when there are more, which fits "describe
// ruleset count", where nothing follows the unexpected keyword. Adding an alternative to a rule of
// the grammar can therefore change the expected text here, although the input is refused as
// before. The last row shows that a list of ids may not be empty.
INSTANTIATE_TEST_SUITE_P(
    WholeGrammarSyntax, ParserChecks,
    ::testing::Values(
        ErrorCase{"create add;", 16,
                  "syntax error, unexpected keyword add, expecting keyword ruleset or keyword "
                  "addrset or keyword spoofguard"},
        ErrorCase{"describe ruleset count;", 16, "syntax error, unexpected keyword ruleset"},
        ErrorCase{"describe root ruleset ,", 16, "syntax error, unexpected \",\", expecting ;"},
        ErrorCase{"describe root ruleset", 16, "syntax error, unexpected $end, expecting ;"},
        ErrorCase{"destroy all;", 16,
                  "syntax error, unexpected ;, expecting keyword ruleset or keyword addrset"},
        ErrorCase{"describe rule of ruleset 'a' with { };", 16,
                  "syntax error, unexpected }, expecting decimal"}));

}  // namespace
