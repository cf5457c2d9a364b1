// The ruleset and rule commands: bodies, texts, refusals, the root ruleset
// command, and their reply printers against a canned kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTest.h"
#include "../support/LogCapture.h"
#include "CannedPeer.h"
#include "CmdTest.h"
#include "KernelTest.h"
#include "kernel/QrelFWCmdClearRootRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSetJump.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdDestroyAllRuleSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdGetDlbOfRuleSet.h"
#include "kernel/QrelFWCmdGetRootRuleSet.h"
#include "kernel/QrelFWCmdGetRuleCountOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleSetCount.h"
#include "kernel/QrelFWCmdGetRuleSetJump.h"
#include "kernel/QrelFWCmdGetRuleSetList.h"
#include "kernel/QrelFWCmdGetStatOfRuleSet.h"
#include "kernel/QrelFWCmdSetRootRuleSet.h"
#include "kernel/QrelFWCmdSetRuleSetJump.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWRuleActionPlain.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
using ModelTest::hex;
using ModelTest::refusal;
using ModelTest::Refusal;

namespace {

FWRuleSetID_t rs(const std::string& text) {
  return idOf<FWRuleSetID_t>(text);
}

// Starts from vnicPort(4) and changes its type, which gives the port whose text is kPyx.
pyx_port_t switchPort() {
  pyx_port_t port = vnicPort(4);
  port.setType(pyx_port_t::kSwitchPort);
  return port;
}

// The ID doubles as the rule's position, so ID 1 renders as "rule 1 at 1". Protocol 6 is TCP, and
// the null destination renders as "to any". The rule is newly allocated: callers hand it to a rule
// list or hold it in a unique_ptr.
CQrelFWRule* dropRule(uint32_t id, const char* source) {
  return new CQrelFWRule(id, static_cast<int32_t>(id), 1, new CQrelFWProtocol(true, 6, true, false),
                         nullptr, new CQrelFWAddressIPv4(source, false), nullptr, nullptr, nullptr,
                         new CQrelFWRuleActionDrop());
}

// Writes a command's body over a filled buffer: the body size, the fields
// at their offsets, and nothing written past `writtenUpTo` (the kernel's part).
void expectBody(const CQrelFWCmd& cmd, uint32_t opcode, uint32_t type, uint32_t size,
                const std::vector<BodyField>& fields, uint32_t writtenUpTo) {
  // Many commands go through this helper, so the command's text is attached to a failure to show
  // which row it came from.
  SCOPED_TRACE(cmd.toString());
  EXPECT_EQ(cmd.getOpcode(), opcode);
  EXPECT_EQ(cmd.getType(), type);
  // An ASSERT, unlike the checks before it, because the size sets the buffer's length and the
  // bounds used below.
  ASSERT_EQ(cmd.getMsgSize(), size);
  // The eight extra bytes lie past the size passed to writeBody, so they must still hold 0xdd
  // afterwards.
  std::vector<uint8_t> buf(size + 8, 0xdd);
  uint32_t written = 0;
  // The short buffer is tried first, while the buffer is still untouched, so that the check of its
  // first byte means something.
  EXPECT_FALSE(cmd.writeBody(buf.data(), size - 1, &written, 0)) << "a buffer one byte short";
  EXPECT_EQ(buf[0], 0xdd) << "nothing written into a short buffer";
  ASSERT_TRUE(cmd.writeBody(buf.data(), size, &written, 0));
  EXPECT_EQ(written, size);
  // A hex text of n bytes has 3n - 1 characters, so "77 65 62 00" with 11 characters gives (11 +
  // 1) / 3 = 4 bytes to compare.
  for (const BodyField& f : fields)
    EXPECT_EQ(hex(buf.data(), f.offset, (f.hex.size() + 1) / 3), f.hex) << "at " << f.offset;
  // Covers both the part left for the kernel's reply and the eight bytes past the end. It stops at
  // the first changed byte, to avoid a failure for each one after it.
  for (uint32_t i = writtenUpTo; i < size + 8; ++i) ASSERT_EQ(buf[i], 0xdd) << "byte " << i;
}

TEST(RuleSetCommands, WriteTheirBodies) {
  // Out of order and with a duplicate on purpose: the body expects 3, 9 and a zero in the third
  // slot. The count and the size still go by the 3 that was asked for.
  const uint32_t ids[] = {9, 3, 9};
  // A list with a single ID needs no separate count: the command takes 1 from the list, and the
  // size is 80 + 60.
  CQrelFWIDList five;
  five.add(5);
  struct Case {
    std::function<CQrelFWCmd*()> make;
    uint32_t opcode, type, size;
    std::vector<BodyField> fields;
    uint32_t writtenUpTo;
  };
  const std::string zero4 = "00 00 00 00";
  // The rule, statistic and dlb requests share an 80-byte head, then have 4 bytes for each ID and
  // then the entries, so three rules take 80 + 3 * (4 + 330). With IDs given, writing goes on
  // through the ID area, to 92 for three. With a start number it stops at 80, and the word at 72
  // begins with 1 instead of 0.
  const Case cases[] = {
      {[] { return new CQrelFWCmdGetRuleSetCount(nullptr); }, 1, 19, 4, {{0, zero4}}, 4},
      {[] { return new CQrelFWCmdGetRuleSetList(nullptr, 3, 5); },
       2,
       20,
       12 + 64 * 3,
       {{0, "03 00 00 00 05 00 00 00 00 00 00 00"}},
       12},
      {[] { return new CQrelFWCmdCreateRuleSet(nullptr, rs("web"), rs("next")); },
       3,
       21,
       160,
       {{60, "00 00 00 00 77 65 62 00"}, {128, "00 00 00 00 03 00 00 00"}, {152, "00 00 00 00"}},
       160},
      {[] { return new CQrelFWCmdGetRootRuleSet(nullptr); },
       4,
       22,
       132,
       {{124, "00 00 00 00 00 00 00 00"}},
       132},
      {[] { return new CQrelFWCmdClearRuleSet(nullptr, rs("web")); },
       6,
       24,
       72,
       {{0, "77 65 62 00"}, {64, "00 00 00 00 00 00 00 00"}},
       72},
      {[] { return new CQrelFWCmdDestroyRuleSet(nullptr, rs("web")); },
       7,
       25,
       64,
       {{0, "77 65 62 00"}},
       64},
      {[] { return new CQrelFWCmdGetRuleCountOfRuleSet(nullptr, rs("web"), 2); },
       8,
       26,
       72,
       {{0, "77 65 62 00"}, {64, "02 00 00 00 00 00 00 00"}},
       72},
      {[&] { return new CQrelFWCmdGetRuleOfRuleSet(nullptr, rs("web"), 3, ids, 1); },
       9,
       27,
       80 + 334 * 3,
       {{64, "03 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00"},
        {80, "03 00 00 00 09 00 00 00 00 00 00 00"}},
       92},
      {[] { return new CQrelFWCmdGetStatOfRuleSet(nullptr, rs("web"), 2, 4, 0); },
       10,
       28,
       80 + 44 * 2,
       {{64, "02 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00"}},
       80},
      {[&] { return new CQrelFWCmdGetDlbOfRuleSet(nullptr, rs("web"), &five, 2); },
       11,
       29,
       80 + 60,
       {{64, "01 00 00 00 00 00 00 00 00 00 02 00"}, {80, "05 00 00 00"}},
       84},
      {[] { return new CQrelFWCmdClearRootRuleSet(nullptr); }, 29, 47, 4, {{0, zero4}}, 4},
      {[] { return new CQrelFWCmdDestroyAllRuleSet(nullptr); }, 41, 59, 4, {{0, zero4}}, 4},
      {[] { return new CQrelFWCmdSetRuleSetJump(nullptr, rs("a"), rs("b")); },
       42,
       60,
       128,
       {{0, "61 00"}, {64, "62 00"}},
       128},
      {[] { return new CQrelFWCmdGetRuleSetJump(nullptr, rs("a")); },
       43,
       61,
       128,
       {{0, "61 00"}, {64, "00 00 00 00"}},
       128},
      {[] { return new CQrelFWCmdClearRuleSetJump(nullptr, rs("a")); },
       44,
       62,
       64,
       {{0, "61 00"}},
       64},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    // The factory's command belongs to the unique_ptr of this round, so the row's fields are
    // checked before it is freed.
    expectBody(*cmd, c.opcode, c.type, c.size, c.fields, c.writtenUpTo);
  }
}

// A null port drops the "of" part for most commands, but the root ruleset clear then names an
// empty port as ":0". A start of 0 is left out of the ruleset list's text, yet the rule, statistic
// and dlb texts print "from 0".
TEST(RuleSetCommands, RenderTheirTexts) {
  const pyx_port_t vnic = vnicPort(3), pyx = switchPort();
  // The duplicate and the order are gone in the text as well: 9, 3, 9 renders as {3,9}.
  const uint32_t ids[] = {9, 3, 9};
  // 64 characters fill a ruleset name field, so the name has no NUL and its text must be bounded
  // by the width.
  const std::string name64(64, 'n');
  struct Case {
    std::function<CQrelFWCmd*()> make;
    std::string text;
  };
  // The start is written 0u since the rule command also has a constructor with an ID array in that
  // place, and a bare 0 converts to a pointer as readily as to an unsigned number.
  const Case cases[] = {
      {[] { return new CQrelFWCmdGetRuleSetCount(nullptr); }, "describe count of ruleset "},
      {[&] { return new CQrelFWCmdGetRuleSetCount(&vnic); },
       "describe count of ruleset  of" + kVnic},
      {[] { return new CQrelFWCmdGetRuleSetList(nullptr, 3, 0); }, "describe list of ruleset"},
      {[&] { return new CQrelFWCmdGetRuleSetList(&pyx, 3, 7); },
       "describe list of ruleset of" + kPyx + " from 7"},
      {[&] { return new CQrelFWCmdGetRootRuleSet(&pyx); }, "describe root ruleset  of" + kPyx},
      {[] { return new CQrelFWCmdDestroyAllRuleSet(nullptr); }, "destroy all ruleset "},
      {[&] { return new CQrelFWCmdDestroyRuleSet(&vnic, rs("web")); },
       "destroy ruleset web of" + kVnic},
      {[&] { return new CQrelFWCmdDestroyRuleSet(nullptr, rs(name64)); },
       "destroy ruleset " + name64},
      {[] { return new CQrelFWCmdClearRuleSet(nullptr, rs("web")); }, "clear rule of ruleset web"},
      {[] { return new CQrelFWCmdSetRuleSetJump(nullptr, rs("a"), rs("b")); },
       "set jumpto of ruleset a as b "},
      {[&] { return new CQrelFWCmdSetRuleSetJump(&vnic, rs("a"), rs("b")); },
       "set jumpto of ruleset a as b  of" + kVnic},
      {[&] { return new CQrelFWCmdGetRuleSetJump(&pyx, rs("a")); },
       "describe jumpto of ruleset a of" + kPyx},
      {[] { return new CQrelFWCmdClearRuleSetJump(nullptr, rs("a")); },
       "clear jumpto of ruleset a"},
      {[] { return new CQrelFWCmdClearRootRuleSet(nullptr); },
       "clear root ruleset of pyxport \":0\""},
      {[&] { return new CQrelFWCmdClearRootRuleSet(&vnic); },
       "clear root ruleset of pyxport \"00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff:3\""},
      {[] { return new CQrelFWCmdGetRuleCountOfRuleSet(nullptr, rs("web"), 1); },
       "describe snat rule count of ruleset web"},
      {[&] { return new CQrelFWCmdGetRuleCountOfRuleSet(&vnic, rs("web"), 0); },
       "describe rule count of ruleset web of" + kVnic},
      {[] { return new CQrelFWCmdGetRuleOfRuleSet(nullptr, rs("web"), 4, 0u, 2); },
       "describe dnat rule of ruleset web from 0"},
      {[&] { return new CQrelFWCmdGetRuleOfRuleSet(&vnic, rs("web"), 3, ids, 1); },
       "describe snat rule of ruleset web of" + kVnic + " with {3,9}"},
      {[] { return new CQrelFWCmdGetStatOfRuleSet(nullptr, rs("web"), 4, 5u, 0); },
       "describe stat of ruleset web from 5"},
      {[] { return new CQrelFWCmdGetStatOfRuleSet(nullptr, rs("web"), 4, 0u, 1); },
       "describe snat stat of ruleset web from 0"},
      {[] { return new CQrelFWCmdGetDlbOfRuleSet(nullptr, rs("web"), 4, 0u, 2); },
       "describe dlb of ruleset web from 0"},
      {[&] { return new CQrelFWCmdCreateRuleSet(&vnic, rs("web"), rs("next")); },
       "create ruleset web for" + kVnic + " jumpto next"},
      {[] { return new CQrelFWCmdCreateRuleSet(nullptr, rs("web"), rs("")); },
       "create ruleset web"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    EXPECT_EQ(cmd->toString(), c.text);
  }
}

// The counts are refused where the size would pass 32 bits. 0x4000000 names of 64 bytes come to
// exactly 2^32, and 12859184 rules of 334 bytes come to 4294967456, both too much even before the
// head is added.
TEST(RuleSetCommands, RefuseWhatTheKernelCannotTake) {
  const uint32_t ids[] = {1};
  CQrelFWIDList list;
  // Types 0, 1 and 2 are used by the tests above, so 3 is the value just past them. It is refused
  // alike with an ID array, an empty ID list and a start number.
  const Refusal badType{FW_STATUS_NOT_SUPPORTED, "invalid rule type"};
  struct Case {
    std::function<void()> make;
    Refusal expected;
  };
  const Case cases[] = {
      {[] { CQrelFWCmdGetRuleCountOfRuleSet c(nullptr, rs("a"), 3); }, badType},
      {[&] { CQrelFWCmdGetRuleOfRuleSet c(nullptr, rs("a"), 1, ids, 3); }, badType},
      {[&] { CQrelFWCmdGetStatOfRuleSet c(nullptr, rs("a"), &list, 3); }, badType},
      {[] { CQrelFWCmdGetDlbOfRuleSet c(nullptr, rs("a"), 1, 0u, 3); }, badType},
      {[] { CQrelFWCmdGetRuleSetList c(nullptr, 0x4000000, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of ruleset id to retrieve: 67108864"}},
      {[] { CQrelFWCmdGetStatOfRuleSet c(nullptr, rs("a"), 0x6000000, 0u, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "integer overflow for the number of rule id: 100663296"}},
      {[] { CQrelFWCmdGetRuleOfRuleSet c(nullptr, rs("a"), 12859184, 0u, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "integer overflow for the number of rule id: 12859184"}},
      {[] { CQrelFWCmdSetRootRuleSet c(nullptr, rs(""), rs("")); },
       {FW_STATUS_INVALID_ARGUMENT, "root ruleset name is empty"}},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.make), c.expected);

  // One below the refused count: 12 + 64 * 0x3FFFFFF = 4294967244 fits. The rule command below is
  // at its own edge in the same way, with 80 + 334 * 12859183 = 4294967202.
  EXPECT_EQ(CQrelFWCmdGetRuleSetList(nullptr, 0x3FFFFFF, 0).getMsgSize(), 12u + 64u * 0x3FFFFFF);
  EXPECT_EQ(CQrelFWCmdGetRuleOfRuleSet(nullptr, rs("a"), 12859183, 0u, 0).getMsgSize(),
            80u + 334u * 12859183u);
  // The destroy command renders a 64-character name whole, but as a root ruleset it is too long.
  // The check covers the status and leaves the message open.
  EXPECT_EQ(
      refusal([] { CQrelFWCmdSetRootRuleSet c(nullptr, rs(std::string(64, 'x')), rs("")); }).status,
      FW_STATUS_ID_TOO_LONG);
}

// The command reports type 23 but is carried out as a ruleset create, so the peer sees opcode 3.
// Its two names become jump rules, first for protocols, then for ethertypes, and an empty name
// yields no rule. The numbering closes up, so a lone second name becomes rule 1.
TEST(RuleSetCommands, SetRootRuleSetCreatesTheUnnamedRootRuleSet) {
  CannedPeer peer;
  // WEB_l2 is the first name plus "_l2" except for case, and the text then mentions the first name
  // alone. With unrelated names, such as a and b below, both are shown.
  CQrelFWCmdSetRootRuleSet both(nullptr, rs("web"), rs("WEB_l2"));
  EXPECT_EQ(both.getType(), 23u);
  EXPECT_EQ(both.toString(), "set root ruleset web for pyxport \":0\"");
  EXPECT_EQ(both.getRules().toString(),
            "rule 1 at 1 inout protocol any stateless from any to any jumpto web;\n"
            "rule 2 at 2 inout ethertype any stateless from any to any jumpto WEB_l2;\n");
  void* reply = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(both.eval(peer.lib(), &reply, &size, 0), FW_STATUS_OK);
  both.releaseReply(peer.lib(), reply);
  // An ASSERT, since the next line indexes the first recorded body.
  ASSERT_EQ(peer.opcodes, std::vector<uint16_t>{3});
  const std::vector<uint8_t>& body = peer.bodies[0];
  // The 160-byte create head plus two rules of 330 bytes. The single-rule command below needs 160
  // + 330 = 490.
  ASSERT_EQ(body.size(), 820u);
  EXPECT_TRUE(ModelTest::allZero(body.data(), 0, 128)) << "the root ruleset has no name";
  EXPECT_EQ(hex(body.data(), 128, 5), "02 00 00 00 03");

  // With the first name empty the command is still accepted, and the text shows it as a pair of
  // quotes. Two empty names are refused.
  CQrelFWCmdSetRootRuleSet layer2(nullptr, rs(""), rs("x"));
  EXPECT_EQ(layer2.toString(), "set root ruleset \"\" and x for pyxport \":0\"");
  EXPECT_EQ(layer2.getRules().toString(),
            "rule 1 at 1 inout ethertype any stateless from any to any jumpto x;\n");
  EXPECT_EQ(layer2.getMsgSize(), 490u);
  pyx_port_t vnic = vnicPort(3);
  EXPECT_EQ(CQrelFWCmdSetRootRuleSet(&vnic, rs("a"), rs("b")).toString(),
            "set root ruleset a and b for pyxport \"00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee "
            "ff:3\"");
}

TEST(RuleSetCommands, CreateRuleSetSendsItsRulesAndKeepsTheTransaction) {
  // The test keeps this pointer and reads the list again after the evals, so the list has to
  // outlive them.
  auto* rules = new CQrelFWRuleList(rs("web"));
  rules->addRule(dropRule(1, "10.0.0.1"));
  rules->addRule(dropRule(2, "10.0.0.2"));
  CQrelFWCmdCreateRuleSet cmd(nullptr, rs("web"), rs(""), rules);
  EXPECT_EQ(cmd.toString(),
            "create ruleset web with {\n"
            "rule 1 at 1 in protocol tcp from ip 10.0.0.1 to any drop;\n"
            "rule 2 at 2 in protocol tcp from ip 10.0.0.2 to any drop;\n\n}\n");

  struct Case {
    uint8_t state;
    std::string id;
  };
  // State 3 has bit 1 set and leaves the ID zero; state 1 has it clear and the ID is taken. The
  // same command serves both rounds, so state 3 runs first, before an ID has been stored.
  for (const Case& c : {Case{3, "00000000"}, Case{1, "04030201"}}) {
    CannedPeer peer([&](uint16_t, uint8_t* body, uint32_t) {
      body[132] = c.state;
      // The ID is at 136, after the state word at 132. Its first bytes 01 02 03 04 form a
      // little-endian word, printed below as 04030201.
      for (uint32_t i = 0; i < 16; ++i) body[136 + i] = static_cast<uint8_t>(i + 1);
      return 0u;
    });
    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(cmd.eval(peer.lib(), &reply, &size, 0), FW_STATUS_OK);
    cmd.releaseReply(peer.lib(), reply);
    char first[16];
    std::snprintf(first, sizeof first, "%08x", cmd.getTransactionId()[0]);
    EXPECT_EQ(first, c.id) << "state " << int{c.state};

    // The peer's recorded body is what was sent, so it can be checked after the reply has been
    // released.
    const std::vector<uint8_t>& body = peer.bodies[0];
    ASSERT_EQ(body.size(), 820u);
    EXPECT_EQ(hex(body.data(), 128, 5), "02 00 00 00 03");
    uint8_t record[330] = {};
    uint32_t written = 0;
    // Index 1 is the second rule. Its own 330 bytes are compared with the body at 160 + 330 = 490,
    // which proves that the first rule was not put there.
    ASSERT_TRUE(rules->getRule(1)->toMessage(record, sizeof record, &written));
    EXPECT_EQ(std::memcmp(body.data() + 160 + 330, record, 330), 0) << "rules in list order";
  }
}

// The body has no field for the jump target: a create that names one sends
// the same bytes as one that does not, and says so in the log.
TEST(RuleSetCommands, CreateRuleSetWarnsThatItsJumpTargetIsNotSent) {
  // The level mark and the newline are part of the captured line, which is compared whole.
  const std::string warning =
      "[WARN] create ruleset web: jump target next is not sent; use set jumpto of ruleset\n";
  struct Case {
    const char* what;
    std::function<CQrelFWCmd*(const char* target)> make;
  };
  const Case cases[] = {
      {"with rules",
       [](const char* target) {
         // A new list for each call, because the factory runs once with a target and once without,
         // and each command gets its own.
         auto* rules = new CQrelFWRuleList(rs("web"));
         rules->addRule(dropRule(1, "10.0.0.1"));
         return new CQrelFWCmdCreateRuleSet(nullptr, rs("web"), rs(target), rules);
       }},
      {"empty",
       [](const char* target) {
         // A create without a rule list must warn too, and it uses the constructor with no list.
         return new CQrelFWCmdCreateRuleSet(nullptr, rs("web"), rs(target));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<uint8_t>> sent;
    // The order fills sent[0] with the target named and sent[1] without it, for the comparison
    // after the loop.
    for (const char* target : {"next", ""}) {
      std::unique_ptr<CQrelFWCmd> cmd(c.make(target));
      CannedPeer peer;
      // Capturing starts after the command is built, so the expected warning has to come from eval
      // and not from the constructor.
      LogCapture log;
      void* reply = nullptr;
      uint32_t size = 0;
      ASSERT_EQ(cmd->eval(peer.lib(), &reply, &size, 0), FW_STATUS_OK);
      cmd->releaseReply(peer.lib(), reply);
      const std::vector<std::string> expected =
          *target ? std::vector<std::string>{warning} : std::vector<std::string>{};
      // Compares the full set of lines: exactly one warning with a target, and silence without.
      EXPECT_EQ(log.lines(), expected) << "target '" << target << "'";
      // The body is copied out because the peer ends with this round. at(0) throws if nothing was
      // sent.
      sent.push_back(peer.bodies.at(0));
    }
    EXPECT_EQ(sent[0], sent[1]) << "the target changes no byte of the body";
  }
}

// ---- reply printers --------------------------------------------------------

TEST(RuleSetPrinters, UseNoMoreEntriesThanAskedAndBoundTheirNames) {
  // Two names were asked for, 12 + 2 * 64 = 140 bytes, and the second name occupies the last 64 of
  // them. Trusting the count of 5 or searching for a NUL would read past the body.
  CQrelFWCmdGetRuleSetList list(nullptr, 2, 0);
  EXPECT_EQ(printedBy(list,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 8, 5);  // more than asked
                        ByteOrder::LE::putText(body, 12, 64, "alpha");
                        std::memset(body + 76, 'x', 64);  // no NUL in its field
                      }),
            "alpha\n" + std::string(64, 'x') + "\n");

  // The two names are adjacent 64-byte fields. The first is filled to its end, so an unbounded
  // read would run on into "l2".
  CQrelFWCmdGetRootRuleSet root(nullptr);
  EXPECT_EQ(printedBy(root,
                      [](uint8_t* body, uint32_t) {
                        std::memset(body, 'r', 64);
                        ByteOrder::LE::putText(body, 64, 64, "l2");
                      }),
            "layer3 root ruleset : " + std::string(64, 'r') + "\nlayer2 root ruleset : l2\n");

  // The target comes from after the echoed name; none is an empty target.
  CQrelFWCmdGetRuleSetJump jump(nullptr, rs("web"));
  EXPECT_EQ(printedBy(jump, [](uint8_t* body, uint32_t) { std::memset(body + 64, 't', 64); }),
            "jumpto ruleset : " + std::string(64, 't') + "\n");
  EXPECT_EQ(printedBy(jump,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::putText(body, 0, 64, "web");
                        std::memset(body + 64, 0, 64);
                      }),
            "jumpto ruleset : \n");

  CQrelFWCmdGetRuleSetCount count(nullptr);
  EXPECT_EQ(printedBy(count, [](uint8_t* body, uint32_t) { ByteOrder::LE::put32(body, 0, 7); }),
            "ruleset count : 7\n");
  // The request has the rule type at 64, and the count comes back at 68, right after it.
  CQrelFWCmdGetRuleCountOfRuleSet rules(nullptr, rs("a"), 0);
  EXPECT_EQ(printedBy(rules, [](uint8_t* body, uint32_t) { ByteOrder::LE::put32(body, 68, 12); }),
            "rule count : 12\n");
}

TEST(RuleSetPrinters, TakeEntriesFromAfterTheRequestedIdArea) {
  // Asked for 5, the kernel returns 2: ids at 80, entries after 5 id slots.
  auto fill = [](uint8_t* body, uint32_t) {
    ByteOrder::LE::put32(body, 64, 2);  // a count the printers must not trust
    ByteOrder::LE::put32(body, 76, 2);
    ByteOrder::LE::put32(body, 80, 11);
    ByteOrder::LE::put32(body, 84, 12);
    // The entries begin at 80 + 5 * 4 = 100, after room for all five requested IDs, and not at 88
    // after the two returned ones. Each statistic takes five 64-bit numbers, so rule 11 shows 100
    // to 104 and rule 12, from offset 140, shows 105 to 109.
    for (uint32_t k = 0; k < 10; ++k) ByteOrder::LE::put64(body, 100 + 8 * k, 100 + k);
  };
  CQrelFWCmdGetStatOfRuleSet stat(nullptr, rs("a"), 5, 0u, 0);
  EXPECT_EQ(printedBy(stat, fill),
            "rule    11: 100 evals, in 101 out 102 pkts, in 103 out 104 bytes\n"
            "rule    12: 105 evals, in 106 out 107 pkts, in 108 out 109 bytes\n");
  // The same reply bytes serve here because the count and the IDs sit at the same offsets. This
  // printer shows the IDs and leaves the entries' contents out.
  CQrelFWCmdGetDlbOfRuleSet dlb(nullptr, rs("a"), 5, 0u, 2);
  EXPECT_EQ(printedBy(dlb, fill), "rule    11\nrule    12\n");

  // A reply claiming more than room was made for prints only what was asked.
  CQrelFWCmdGetDlbOfRuleSet one(nullptr, rs("a"), 1, 0u, 0);
  // The reply claims 1000 entries where the body has room for one, so a single line is expected.
  EXPECT_EQ(printedBy(one,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 76, 1000);
                        ByteOrder::LE::put32(body, 80, 4);
                      }),
            "rule     4\n");
}

TEST(RuleSetPrinters, RenderReturnedRulesAndSkipBrokenOnes) {
  std::unique_ptr<CQrelFWRule> rule(dropRule(7, "10.1.2.3"));
  CQrelFWCmdGetRuleOfRuleSet cmd(nullptr, rs("web"), 3, 0u, 0);
  // Raises the log level for the two debug lines checked at the end; the capture must be in place
  // before the printer runs.
  ScopedLevel level(FW_LOG_CMD, 1);
  LogCapture log;
  EXPECT_EQ(printedBy(cmd,
                      [&](uint8_t* body, uint32_t) {
                        ByteOrder::LE::putText(body, 0, 64, "web");
                        ByteOrder::LE::put32(body, 76, 2);
                        uint32_t written = 0;
                        // The rule goes into the second slot: 80 for the head, 12 for three
                        // requested IDs, then 330 for the first record. The third slot stays
                        // unused, as the reply returns 2.
                        rule->toMessage(body + 80 + 12 + 330, 330, &written);
                        // Spoils the first record 12 bytes in. The printer must log it as rule #0
                        // and carry on, so the second rule is still printed although both count as
                        // retrieved.
                        ByteOrder::LE::put16(body, 80 + 12 + 12,
                                             0x7777);  // an unknown address type
                      }),
            "rule 7 at 7 in protocol tcp from ip 10.1.2.3 to any drop;\n");
  EXPECT_TRUE(log.contains("[DEBUG(cmd)] retrieved 2 rules of ruleset web"));
  EXPECT_TRUE(log.contains("[DEBUG(cmd)] failed to convert rule #0: "));
}

TEST(RuleSetPrinters, PrintNothingWithoutAPrintingFunction) {
  CQrelFWCmdGetRuleSetList list(nullptr, 1, 0);
  ScopedLevel level(FW_LOG_CMD, 1);
  LogCapture log;
  // The final false leaves out the printing function. The reply still holds a valid name, so the
  // empty result comes from that and not from an empty list, and the debug line shows that the
  // reply was processed.
  EXPECT_EQ(printedBy(
                list,
                [](uint8_t* body, uint32_t) {
                  ByteOrder::LE::put32(body, 8, 1);
                  ByteOrder::LE::putText(body, 12, 64, "alpha");
                },
                false),
            "");
  EXPECT_TRUE(log.contains("[DEBUG(cmd)] retrieved 1 rulesets"));
}

}  // namespace
