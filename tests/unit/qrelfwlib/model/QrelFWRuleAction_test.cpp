/*
 * Checks rule actions in both directions, as text and as the 68-byte record that a rule embeds.
 * Bytes 0-63 hold the target, whose layout depends on the action, and bytes 64-67 the application,
 * the action id and the option flags. Objects built by the table are rendered, written, read back
 * and written again, and the two records must agree byte for byte. The later tests feed hand-made
 * records to the reader and exercise the setters, the length limits and the swap of a NAT address.
 */
#include "model/QrelFWRuleAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionMacRewrite.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;
using Action = std::unique_ptr<CQrelFWRuleAction>;

// Fills the record with a pattern before writing, so a byte the action leaves untouched would show
// up as cc in the comparisons.
FWRuleAction_t recordOf(const CQrelFWRuleAction& a) {
  FWRuleAction_t r;
  std::memset(r.raw, 0xcc, sizeof r.raw);
  uint32_t written = 0;
  EXPECT_TRUE(a.toMessage(r.raw, sizeof r.raw, &written));
  EXPECT_EQ(written, 68u);
  return r;
}

// Applies setters to a new action and hands it back, so a row can build it in a single expression.
// Callers name the base class as T, since it cannot be deduced from a lambda.
template <typename T>
T* with(T* action, std::function<void(T*)> f) {
  f(action);
  return action;
}

TEST(RuleAction, RoundTripsThroughRecordAndText) {
  static const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x0a};
  struct Case {
    const char* name;
    std::function<CQrelFWRuleAction*()> make;
    std::string text;
    std::string tail;  // bytes 64-67
    size_t offset;     // expected target bytes
    std::string target;
  };
  const Case cases[] = {
      {"accept", [] { return new CQrelFWRuleActionAccept(); }, "accept", "00 00 01 00", 0, "00"},
      {"drop with log",
       [] {
         // Byte 66 is the action id and byte 67 adds up log 1, copy 2, application 4 and noflow 8.
         // Drop with log is therefore 02 01, and log, copy and noflow together make 0b.
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionDrop(), [](auto a) { a->setLog(); });
       },
       "drop with log", "00 00 02 01", 0, "00"},
      {"reject with copy and noflow",
       [] {
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionReject(), [](auto a) {
           a->setCopy();
           a->setNoflow();
         });
       },
       "reject with {copy,noflow}", "00 00 03 0a", 0, "00"},
      {"punt with log and copy",
       [] {
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionPunt(), [](auto a) {
           a->setLog();
           a->setCopy();
         });
       },
       "punt with {log,copy}", "00 00 05 03", 0, "00"},
      {"divert with all flags",
       [] {
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionDivert(), [](auto a) {
           a->setLog();
           a->setCopy();
           a->setNoflow();
         });
       },
       "divert with {log,copy,noflow}", "00 00 06 0b", 0, "00"},
      {"copy with log and noflow",
       [] {
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionCopy(), [](auto a) {
           a->setLog();
           a->setNoflow();
         });
       },
       "copy with {log,noflow}", "00 00 0a 09", 0, "00"},
      {"accept as sunrpc",
       [] {
         // Byte 64 has the application in its high nibble and the flags derived from it in the low
         // one: sunrpc is 3 with flags 5, so 35. Copy and application add up to 06 in byte 67.
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionAccept(), [](auto a) {
           a->setCopy();
           a->setDynapp(3);
         });
       },
       "accept with copy as sunrpc", "35 00 01 06", 0, "00"},
      {"accept as dcerpc",
       [] {
         return with<CQrelFWRuleAction>(new CQrelFWRuleActionAccept(),
                                        [](auto a) { a->setDynapp(4); });
       },
       "accept as dcerpc", "45 00 01 04", 0, "00"},
      {"jumpto", [] { return new CQrelFWRuleActionJumpto("web-tier"); }, "jumpto web-tier",
       "00 00 04 00", 0, "77 65 62 2d 74 69 65 72 00"},
      {"snat", [] { return new CQrelFWRuleActionSNAT(new CQrelFWAddressIPv4("10.0.0.1", false)); },
       "snat ip 10.0.0.1", "00 00 07 00", 0, "01 00 00 00 0a 00 00 01"},
      {"dnat range pool persist",
       [] {
         // From byte 40 come ports 8000 and 8010 high byte first, then an option byte, then the
         // persist time 300 = 0x012c low byte first. The option byte 13 is pool option 4 shifted
         // left by two, plus 3 for a port range.
         return with<CQrelFWRuleAction>(
             new CQrelFWRuleActionDNAT(new CQrelFWAddrSetID("pool1", false), 4, 8000, 8010, 300),
             [](auto a) {
               a->setLog();
               a->setNoflow();
             });
       },
       "dnat addrset pool1 port 8000-8010 poolopt round-robin 300 with {log,noflow}", "00 00 08 09",
       40, "1f 40 1f 4a 13 00 2c 01"},
      {"dnat one port, pool 0 hides persist",
       [] {
         // With one port the low bits of the option byte are 1. The record keeps the persist time
         // 60 although the text leaves it out for pool option 0.
         return new CQrelFWRuleActionDNAT(new CQrelFWAddressIPv4("10.0.0.2", false), 0, 443, 60);
       },
       "dnat ip 10.0.0.2 port 443", "00 00 08 00", 40, "01 bb 00 00 01 00 3c 00"},
      {"dnat no port, unknown pool option",
       [] { return new CQrelFWRuleActionDNAT(new CQrelFWAddressIPv4("10.0.0.3", true), 7, 60); },
       "dnat not ip 10.0.0.3 unknown", "00 00 08 00", 0, "01 00 01 00 0a 00 00 03 00 00 00 00"},
      {"macrewrite", [] { return new CQrelFWRuleActionMacRewrite(mac); },
       "macrewrite 2:11:22:33:44:a", "00 00 09 00", 0, "02 11 22 33 44 0a 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Action a(c.make());
    EXPECT_EQ(a->getType(), 15u);
    EXPECT_EQ(a->toString(), c.text);
    FWRuleAction_t r = recordOf(*a);
    EXPECT_EQ(hex(r.raw, 64, 4), c.tail);
    // A run of n bytes prints as 3n - 1 characters, so (size + 1) / 3 recovers the byte count: 5
    // characters give 2.
    EXPECT_EQ(hex(r.raw, c.offset, (c.target.size() + 1) / 3), c.target);
    Action back(CQrelFWRuleAction::newFromMsgBuf(&r));
    EXPECT_EQ(back->getActionId(), a->getActionId());
    EXPECT_EQ(back->toString(), c.text);
    // Covers what the text leaves out, such as the hidden persist time and the unused target
    // bytes.
    EXPECT_EQ(hex(recordOf(*back).raw, 0, 68), hex(r.raw, 0, 68));
  }
}

TEST(RuleAction, ReaderRefusesBadIdsFlagsAndApplications) {
  // Builds a record with an all-zero target; the two optional parameters set the application
  // bytes.
  auto read = [](uint8_t id, uint8_t flags, uint8_t b64 = 0, uint8_t b65 = 0) {
    return [=] {
      FWRuleAction_t r = {};
      r.raw[64] = b64;
      r.raw[65] = b65;
      r.raw[66] = id;
      r.raw[67] = flags;
      delete CQrelFWRuleAction::newFromMsgBuf(&r);
    };
  };
  // 0x10 lies outside the four flags in use, and the refusal names the action id, not the flags.
  // The ids 0 and 11 below lie just outside 1-10.
  EXPECT_EQ(refusal(read(1, 0x10)), (Refusal{35, "invalid rule action: 1"}));
  EXPECT_EQ(refusal(read(0, 0)), (Refusal{35, "invalid rule action: 0"}));
  EXPECT_EQ(refusal(read(11, 0)), (Refusal{35, "invalid rule action: 11"}));
  EXPECT_EQ(refusal(read(1, 0x04, 0x50)), (Refusal{7, "unknown dynamic application"}));
  EXPECT_EQ(refusal(read(1, 0x04, 0x10, 0x01)), (Refusal{7, "unknown dynamic application"}));
  // SNAT whose address record has a type the factory refuses.
  EXPECT_EQ(refusal([] {
              FWRuleAction_t r = {};
              r.raw[0] = 10;
              r.raw[66] = 7;
              delete CQrelFWRuleAction::newFromMsgBuf(&r);
            }),
            (Refusal{33, "unknown address type: 10"}));
  // DNAT with a reversed port range.
  EXPECT_EQ(refusal([] {
              FWRuleAction_t r = {};
              r.raw[0] = 1;
              // The ports are 0x1000 and 0x0f00, that is 4096 down to 3840, and 3 in byte 44 marks
              // them as a range.
              r.raw[40] = 0x10, r.raw[42] = 0x0f, r.raw[44] = 3, r.raw[66] = 8;
              delete CQrelFWRuleAction::newFromMsgBuf(&r);
            }),
            (Refusal{7, "reversed port range"}));
  // Both the address and the port range are bad: the address is read first.
  EXPECT_EQ(refusal([] {
              FWRuleAction_t r = {};
              r.raw[0] = 10;
              r.raw[40] = 0x10, r.raw[42] = 0x0f, r.raw[44] = 3, r.raw[66] = 8;
              delete CQrelFWRuleAction::newFromMsgBuf(&r);
            }),
            (Refusal{33, "unknown address type: 10"}));

  FWRuleAction_t ftp = {};
  ftp.raw[64] = 0x1f;  // the flags nibble is recomputed from the application
  ftp.raw[66] = 1;
  ftp.raw[67] = 0x04;
  Action a(CQrelFWRuleAction::newFromMsgBuf(&ftp));
  EXPECT_EQ(a->getDynappFlags(), 3);
  EXPECT_EQ(a->toString(), "accept as ftp");

  // A short buffer gives null and sets the count to 0, with no refusal; the preset 5 proves that
  // it was written.
  uint32_t consumed = 5;
  EXPECT_EQ(CQrelFWRuleAction::newFromMsgBuf(&ftp, 67, &consumed), nullptr);
  EXPECT_EQ(consumed, 0u);
  Action b(CQrelFWRuleAction::newFromMsgBuf(&ftp, 68, &consumed));
  EXPECT_EQ(consumed, 68u);
}

TEST(RuleAction, JumptoTargetsUpTo63CharactersFromTextAnd64FromRecords) {
  std::string t63(63, 'r');
  EXPECT_EQ(CQrelFWRuleActionJumpto(t63.c_str()).toString(), "jumpto " + t63);
  std::string t64(64, 'r');
  EXPECT_EQ(refusal([&] { CQrelFWRuleActionJumpto x(t64.c_str()); }),
            (Refusal{32, "id is too long: " + t64}));
  FWRuleAction_t r = {};
  // Fills the 64-byte target without a terminating NUL. A name given as text stops at 63
  // characters, which leaves room for one.
  std::memset(r.raw, 'q', 64);
  r.raw[66] = 4;
  Action a(CQrelFWRuleAction::newFromMsgBuf(&r));
  EXPECT_EQ(a->toString(), "jumpto " + std::string(64, 'q'));
}

TEST(RuleAction, FlagAndApplicationOperations) {
  CQrelFWRuleActionAccept a;
  // The returned values agree with the state after the call: true once set, false once cleared.
  EXPECT_TRUE(a.setLog());
  EXPECT_FALSE(a.clearLog());
  EXPECT_TRUE(a.setDynapp(2));
  EXPECT_EQ(a.getDynappFlags(), 1);
  // A refused application must leave the earlier one in place.
  EXPECT_EQ(refusal([&] { a.setDynapp(5); }), (Refusal{7, "unknown dynamic application"}));
  EXPECT_EQ(a.getDynapp(), 2u);  // unchanged
  EXPECT_FALSE(a.clearDynapp());
  EXPECT_EQ(a.toString(), "accept");
  EXPECT_EQ(
      refusal([&] { a.setInternal(); }),
      (Refusal{7, "this function should not be called. use FWRule_t.is_internal flag instead"}));
  uint8_t small[67];
  uint32_t written = 3;
  // On a short buffer toMessage leaves the count alone, unlike the reader, which sets its count to
  // 0.
  EXPECT_FALSE(a.toMessage(small, sizeof small, &written));
  EXPECT_EQ(written, 3u);
}

TEST(RuleAction, ReplaceNatAddressSwapsOnlyRanges) {
  CQrelFWRuleActionSNAT single(new CQrelFWAddressIPv4("10.0.0.1", false));
  // A single address is not replaced, and null tells the caller that there is nothing to free.
  EXPECT_EQ(single.replaceNatAddress("target5"), nullptr);
  EXPECT_EQ(single.toString(), "snat ip 10.0.0.1");

  CQrelFWRuleActionDNAT range(new CQrelFWAddressIPv4Range("10.0.0.1-10.0.0.9", false), 0, 80, 0);
  // An overlong set name is refused before the address changes: the next call still hands back the
  // range.
  EXPECT_EQ(refusal([&] { range.replaceNatAddress(std::string(36, 'x').c_str()); }).status, 32u);
  // The replaced range goes back to the caller, who must free it; the action now holds an address
  // set of the given name.
  std::unique_ptr<CQrelFWAddress> old(range.replaceNatAddress("target5"));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->toString(), "ip 10.0.0.1-10.0.0.9");
  EXPECT_EQ(range.toString(), "dnat addrset target5 port 80");
  CQrelFWRuleActionDrop drop;
  EXPECT_EQ(drop.replaceNatAddress("x"), nullptr);
  // The port check needs no address, so null serves here.
  EXPECT_EQ(refusal([] { CQrelFWRuleActionDNAT(nullptr, 0, 9, 8, 0); }),
            (Refusal{7, "reversed port range"}));
}

}  // namespace
}  // namespace QrelFirewall
