// The setting commands' options: values that do not parse are refused before
// anything is sent, never taken as 0; each handler keeps its own wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"

using namespace Qrelioctl;

namespace {

// One command line that must be refused. The error text is compared whole, while usage tells only
// whether standard output may be empty; the usage text itself is not compared.
struct Refusal {
  const Command* command;
  std::vector<std::string> words;  // after the program and the command word
  std::string err;
  bool usage;  // the command's usage on standard output
};

const std::string F = kTestFilter;

// Runs each row against a fresh FakeFirewall and expects return code 1, the exact error text and
// no request sent. The handler comes from the row's own pointer, and the command argument only
// fills argv[1]. That is why one table can mix several commands under a word such as "any".
void expectRefused(const std::vector<Refusal>& cases, const char* command) {
  for (const Refusal& c : cases) {
    std::vector<std::string> words{"qrelioctl", command};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    FakeFirewall k;
    LibraryOutcome r = runAgainst(k, *c.command, words);
    EXPECT_EQ(r.rc, 1) << command << " " << line;
    EXPECT_EQ(r.err, c.err) << command << " " << line;
    // Works in both directions: a row with usage set needs some output, and a row without it must
    // print nothing at all on standard output.
    EXPECT_EQ(r.out.empty(), !c.usage) << command << " " << line << r.out;
    // No opcode recorded means that the refusal came before the handler asked the firewall
    // anything.
    EXPECT_TRUE(r.opcodes.empty()) << command << " " << line;
  }
}

TEST(SettingOptions, NumbersThatDoNotParseAreRefused) {
  expectRefused(
      {
          {&kSetSharedAddrSetRow, {"-f", F, "-s", "abc"}, "ERROR: bad shared option abc\n", true},
          {&kSetSharedAddrSetRow, {"-f", F, "-s", ""}, "ERROR: bad shared option \n", true},
          {&kSetSharedAddrSetRow, {"-f", F, "-s", "1x"}, "ERROR: bad shared option 1x\n", true},
          {&kSetSharedAddrSetRow, {"-f", F, "-s", "2"}, "ERROR: bad shared option 2\n", true},
          {&kSetSharedAddrSetRow, {"-f", F, "-s", "-1"}, "ERROR: bad shared option -1\n", true},
      },
      "setsharedaddrset");
  // These refusals print the usage and no error line. 4294967296 is one more than 32 bits can
  // hold; the last row pairs a well-formed number with the component xp and is refused in the same
  // way.
  expectRefused(
      {
          {&kSetVerboseRow, {"-c", "dp", "-v", "abc"}, "", true},
          {&kSetVerboseRow, {"-c", "dp", "-v", ""}, "", true},
          {&kSetVerboseRow, {"-c", "dp", "-v", "3x"}, "", true},
          {&kSetVerboseRow, {"-c", "dp", "-v", "4294967296"}, "", true},
          {&kSetVerboseRow, {"-c", "xp", "-v", "3"}, "", true},
      },
      "setverbose");
  // A filter and two addresses of one family, which setattr accepts without further options, so a
  // refusal below is due to what the row appends.
  const std::vector<std::string> conn{"-f", F, "-S", "10.0.0.1", "-D", "10.0.0.2"};
  // Copies conn before appending, so that options of one row never reach the next.
  auto setattr = [&](std::vector<std::string> more) {
    std::vector<std::string> w = conn;
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  // 65536 is one past the largest 16-bit port. A bad -t prints the usage alone, whereas ports and
  // the direction have their own messages; the direction is case-sensitive, so "in" is refused.
  expectRefused(
      {
          {&kSetAttrRow, setattr({"-t", "abc"}), "", true},
          {&kSetAttrRow, setattr({"-t", ""}), "", true},
          {&kSetAttrRow, setattr({"-t", "4294967296"}), "", true},
          {&kSetAttrRow, setattr({"-t", "12x"}), "", true},
          {&kSetAttrRow, setattr({"-s", "65536"}), "ERROR: Invalid Sport Specified\n", true},
          {&kSetAttrRow, setattr({"-s", "http"}), "ERROR: Invalid Sport Specified\n", true},
          {&kSetAttrRow, setattr({"-d", "-1"}), "ERROR: Invalid Dport Specified\n", true},
          {&kSetAttrRow, setattr({"-i", "in"}), "ERROR: Invalid Dir Specified\n", true},
      },
      "setattr");
}

// A setting is written name=value, and each way of getting it wrong has its own message, with no
// usage. "\t= " holds nothing but separators, so not even a name is found, and 99999999999 does
// not fit 32 bits. The last row runs the get command's handler, whose message differs by a colon
// after "name".
TEST(SettingOptions, TimeoutSettings) {
  expectRefused(
      {
          {&kSetTimeoutRow,
           {"-f", F, "-t", "dfw.tcp.opening=-1"},
           "ERROR: invalid timeout value: -1\n",
           false},
          {&kSetTimeoutRow,
           {"-f", F, "-t", "dfw.tcp.opening=99999999999"},
           "ERROR: invalid timeout value: 99999999999\n",
           false},
          {&kSetTimeoutRow,
           {"-f", F, "-t", "dfw.tcp.opening"},
           "ERROR: cannot find timeout value in dfw.tcp.opening\n",
           false},
          {&kSetTimeoutRow,
           {"-f", F, "-t", "\t= "},
           "ERROR: cannot find timeout name in \t= \n",
           false},
          {&kSetTimeoutRow,
           {"-f", F, "-t", "dfw.nosuch=1"},
           "ERROR: invalid timeout name dfw.nosuch\n",
           false},
          {&kGetTimeoutRow,
           {"-f", F, "-t", "dfw.nosuch"},
           "ERROR: invalid timeout name: dfw.nosuch\n",
           false},
      },
      "settimeout");
}

// The two wordings differ only in the final period, and the exact comparison keeps them apart.
// Rows give other options where useful, such as "-s 1", so that the missing filter is what gets
// reported. Of these handlers only kGetFilterStatRow prints no usage.
TEST(SettingOptions, FilterMissingInEachHandlersWords) {
  const std::string period = "ERROR: filter is missing.\n";
  const std::string bare = "ERROR: filter is missing\n";
  expectRefused(
      {
          {&kGetSpoofGuardRow, {"-s"}, period, true},
          {&kGetFilterStatRow, {}, period, false},
          {&kSetTcpStrictRow, {"-s"}, bare, true},
          {&kGetTcpStrictRow, {}, bare, true},
          {&kGetKifFlagsRow, {}, bare, true},
          {&kGetTimeoutRow, {}, bare, true},
          {&kSetTimeoutRow, {"-t", "dfw.ip.frag=1"}, bare, true},
          {&kClrConnectionRow, {}, period, true},
          {&kSetSharedAddrSetRow, {"-s", "1"}, bare, true},
          {&kGetSharedAddrSetRow, {}, bare, true},
          {&kSetAttrRow, {"-S", "10.0.0.1", "-D", "10.0.0.2"}, bare, true},
          {&kSetAddrSetCfgRow, {"display"}, period, true},
      },
      "any");
}

// In the first row -v is the last word, and the message is the one getopt prints, which begins
// with argv[0]. In the last row "display" is taken as the value of -v, so it fails as a number
// instead of running as the sub-command.
TEST(SettingOptions, VerboseTakesItsNumberWhereItMust) {
  // clrconnection and setaddrsetcfg: -v needs a number, so the next word is it.
  expectRefused(
      {
          {&kClrConnectionRow,
           {"-f", F, "-v"},
           "qrelioctl: option requires an argument -- 'v'\n",
           true},
          {&kClrConnectionRow, {"-f", F, "-v", "x"}, "", true},
          {&kSetAddrSetCfgRow, {"-f", F, "-v", "display"}, "", true},
      },
      "any");
}

// Only a missing or unknown sub-command prints the usage. The last row also lacks -a, yet the
// error is about the address: the length of the 47-character text is refused before the check for
// a missing set. The shorter "10.0.0" passes that point and fails later, with the other message.
TEST(SettingOptions, AddrSetCfgSubCommands) {
  expectRefused(
      {
          {&kSetAddrSetCfgRow, {"-f", F}, "ERROR: command is missing.\n", true},
          {&kSetAddrSetCfgRow, {"-f", F, "enable"}, "", true},
          {&kSetAddrSetCfgRow,
           {"-f", F, "-i", "10.0.0.1", "setvalid"},
           "ERROR: must specify an addrset and ipaddress when setting or clearing valid flag\n",
           false},
          {&kSetAddrSetCfgRow,
           {"-f", F, "-a", "web", "clearvalid"},
           "ERROR: must specify an addrset and ipaddress when setting or clearing valid flag\n",
           false},
          {&kSetAddrSetCfgRow,
           {"-f", F, "-a", "web", "-i", "10.0.0", "setvalid"},
           "ERROR: invalid ip address.\n",
           false},
          {&kSetAddrSetCfgRow,
           {"-f", F, "getvalid"},
           "ERROR: must specify an addrset to read valid flags\n",
           false},
          {&kSetAddrSetCfgRow,
           {"-f", F, "-i", std::string(47, '1'), "setvalid"},
           "ERROR: invalid ipaddr " + std::string(47, '1') + "\n",
           false},
      },
      "setaddrsetcfg");
}

// Runs settcpstrict with -s and -r in different orders and looks at the byte sent: "-r -s" must
// send 1 and "-s -r" must send 0.
TEST(SettingOptions, LastStrictOptionWins) {
  struct Case {
    std::vector<std::string> options;
    uint8_t sent;
  };
  // Neither option turns strict checking off, as it always has.
  const std::vector<Case> cases = {
      {{"-s"}, 1}, {{"-r"}, 0}, {{"-r", "-s"}, 1}, {{"-s", "-r"}, 0}, {{}, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bodies;
    // The callback stands in for the kernel side and answers 0 to each request, keeping the first
    // body byte of opcode 32 only. It holds bodies by reference, so bodies is declared first and
    // outlives the peer.
    LibraryPeer peer([&](uint16_t opcode, uint8_t* body, uint32_t) {
      if (opcode == 32) bodies.push_back(body[0]);
      return 0u;
    });
    std::vector<std::string> words{"qrelioctl", "settcpstrict", "-f", F};
    words.insert(words.end(), c.options.begin(), c.options.end());
    Args args(words);
    testing::internal::CaptureStdout();
    const int rc = kSetTcpStrictRow.run(args.argc(), args.argv());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    // Braces make a vector of one element, so this checks both that exactly one such request was
    // sent and what its first byte was.
    EXPECT_EQ(bodies, std::vector<uint8_t>{c.sent}) << c.options.size();
  }
}

}  // namespace
