// The setting commands' options: values that do not parse are refused before
// anything is sent, never taken as 0; each handler keeps its own wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"

using namespace Qrelioctl;

namespace {

struct Refusal {
  int (*handler)(int, char**);
  std::vector<std::string> words;  // after the program and the command word
  std::string err;
  bool usage;  // the command's usage on standard output
};

const std::string F = kTestFilter;

void expectRefused(const std::vector<Refusal>& cases, const char* command) {
  for (const Refusal& c : cases) {
    std::vector<std::string> words{"qrelioctl", command};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    FakeFirewall k;
    LibraryOutcome r = runAgainst(k, c.handler, words);
    EXPECT_EQ(r.rc, 1) << command << " " << line;
    EXPECT_EQ(r.err, c.err) << command << " " << line;
    EXPECT_EQ(r.out.empty(), !c.usage) << command << " " << line << r.out;
    EXPECT_TRUE(r.opcodes.empty()) << command << " " << line;
  }
}

TEST(SettingOptions, NumbersThatDoNotParseAreRefused) {
  expectRefused(
      {
          {SetSharedAddrSet, {"-f", F, "-s", "abc"}, "ERROR: bad shared option abc\n", true},
          {SetSharedAddrSet, {"-f", F, "-s", ""}, "ERROR: bad shared option \n", true},
          {SetSharedAddrSet, {"-f", F, "-s", "1x"}, "ERROR: bad shared option 1x\n", true},
          {SetSharedAddrSet, {"-f", F, "-s", "2"}, "ERROR: bad shared option 2\n", true},
          {SetSharedAddrSet, {"-f", F, "-s", "-1"}, "ERROR: bad shared option -1\n", true},
      },
      "setsharedaddrset");
  expectRefused(
      {
          {SetVerbose, {"-c", "dp", "-v", "abc"}, "", true},
          {SetVerbose, {"-c", "dp", "-v", ""}, "", true},
          {SetVerbose, {"-c", "dp", "-v", "3x"}, "", true},
          {SetVerbose, {"-c", "dp", "-v", "4294967296"}, "", true},
          {SetVerbose, {"-c", "xp", "-v", "3"}, "", true},
      },
      "setverbose");
  const std::vector<std::string> conn{"-f", F, "-S", "10.0.0.1", "-D", "10.0.0.2"};
  auto setattr = [&](std::vector<std::string> more) {
    std::vector<std::string> w = conn;
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  expectRefused(
      {
          {SetAttr, setattr({"-t", "abc"}), "", true},
          {SetAttr, setattr({"-t", ""}), "", true},
          {SetAttr, setattr({"-t", "4294967296"}), "", true},
          {SetAttr, setattr({"-t", "12x"}), "", true},
          {SetAttr, setattr({"-s", "65536"}), "ERROR: Invalid Sport Specified\n", true},
          {SetAttr, setattr({"-s", "http"}), "ERROR: Invalid Sport Specified\n", true},
          {SetAttr, setattr({"-d", "-1"}), "ERROR: Invalid Dport Specified\n", true},
          {SetAttr, setattr({"-i", "in"}), "ERROR: Invalid Dir Specified\n", true},
      },
      "setattr");
}

TEST(SettingOptions, TimeoutSettings) {
  expectRefused(
      {
          {SetTimeout,
           {"-f", F, "-t", "dfw.tcp.opening=-1"},
           "ERROR: invalid timeout value: -1\n",
           false},
          {SetTimeout,
           {"-f", F, "-t", "dfw.tcp.opening=99999999999"},
           "ERROR: invalid timeout value: 99999999999\n",
           false},
          {SetTimeout,
           {"-f", F, "-t", "dfw.tcp.opening"},
           "ERROR: cannot find timeout value in dfw.tcp.opening\n",
           false},
          {SetTimeout, {"-f", F, "-t", "\t= "}, "ERROR: cannot find timeout name in \t= \n", false},
          {SetTimeout,
           {"-f", F, "-t", "dfw.nosuch=1"},
           "ERROR: invalid timeout name dfw.nosuch\n",
           false},
          {GetTimeout,
           {"-f", F, "-t", "dfw.nosuch"},
           "ERROR: invalid timeout name: dfw.nosuch\n",
           false},
      },
      "settimeout");
}

TEST(SettingOptions, FilterMissingInEachHandlersWords) {
  const std::string period = "ERROR: filter is missing.\n";
  const std::string bare = "ERROR: filter is missing\n";
  expectRefused(
      {
          {GetSpoofGuard, {"-s"}, period, true},
          {GetFilterStat, {}, period, false},
          {SetTcpStrict, {"-s"}, bare, true},
          {GetTcpStrict, {}, bare, true},
          {GetKifFlags, {}, bare, true},
          {GetTimeout, {}, bare, true},
          {SetTimeout, {"-t", "dfw.ip.frag=1"}, bare, true},
          {ClearConnections, {}, period, true},
          {SetSharedAddrSet, {"-s", "1"}, bare, true},
          {GetSharedAddrSet, {}, bare, true},
          {SetAttr, {"-S", "10.0.0.1", "-D", "10.0.0.2"}, bare, true},
          {SetAddrSetCfg, {"display"}, period, true},
      },
      "any");
}

TEST(SettingOptions, VerboseTakesItsNumberWhereItMust) {
  // clrconnection and setaddrsetcfg: -v needs a number, so the next word is it.
  expectRefused(
      {
          {ClearConnections,
           {"-f", F, "-v"},
           "qrelioctl: option requires an argument -- 'v'\n",
           true},
          {ClearConnections, {"-f", F, "-v", "x"}, "", true},
          {SetAddrSetCfg, {"-f", F, "-v", "display"}, "", true},
      },
      "any");
}

TEST(SettingOptions, AddrSetCfgSubCommands) {
  expectRefused(
      {
          {SetAddrSetCfg, {"-f", F}, "ERROR: command is missing.\n", true},
          {SetAddrSetCfg, {"-f", F, "enable"}, "", true},
          {SetAddrSetCfg,
           {"-f", F, "-i", "10.0.0.1", "setvalid"},
           "ERROR: must specify an addrset and ipaddress when setting or clearing valid flag\n",
           false},
          {SetAddrSetCfg,
           {"-f", F, "-a", "web", "clearvalid"},
           "ERROR: must specify an addrset and ipaddress when setting or clearing valid flag\n",
           false},
          {SetAddrSetCfg,
           {"-f", F, "-a", "web", "-i", "10.0.0", "setvalid"},
           "ERROR: invalid ip address.\n",
           false},
          {SetAddrSetCfg,
           {"-f", F, "getvalid"},
           "ERROR: must specify an addrset to read valid flags\n",
           false},
          {SetAddrSetCfg,
           {"-f", F, "-i", std::string(47, '1'), "setvalid"},
           "ERROR: invalid ipaddr " + std::string(47, '1') + "\n",
           false},
      },
      "setaddrsetcfg");
}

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
    LibraryPeer peer([&](uint16_t opcode, uint8_t* body, uint32_t) {
      if (opcode == 32) bodies.push_back(body[0]);
      return 0u;
    });
    std::vector<std::string> words{"qrelioctl", "settcpstrict", "-f", F};
    words.insert(words.end(), c.options.begin(), c.options.end());
    Args args(words);
    testing::internal::CaptureStdout();
    const int rc = SetTcpStrict(args.argc(), args.argv());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bodies, std::vector<uint8_t>{c.sent}) << c.options.size();
  }
}

}  // namespace
