// The ruleset and rule calls of the flat interface against a canned kernel:
// the handle and argument checks, outputs left alone on failure, what each
// call copies out of the reply, and a ruleset read back record for record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionPlain.h"
#include "qrelfw/FWRender.h"
#include "qrelfw/FWRuleSets.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

FWRuleSetID_t rs(const std::string& text) {
  return idOf<FWRuleSetID_t>(text);
}

// The id doubles as the rule's position, which is why the text read back further down says "rule
// 20 at 20". Protocol 17 renders as udp.
FWRule_t ruleRecord(uint32_t id, const char* source) {
  CQrelFWRule rule(id, static_cast<int32_t>(id), 1, new CQrelFWProtocol(true, 17, true, false),
                   nullptr, new CQrelFWAddressIPv4(source, false), nullptr, nullptr, nullptr,
                   new CQrelFWRuleActionDrop());
  FWRule_t record{};
  uint32_t written = 0;
  EXPECT_TRUE(rule.toMessage(record.raw, sizeof record.raw, &written));
  return record;
}

// Every call once, with the given handle and all outputs null.
std::vector<std::pair<const char*, std::function<FWStatus_t()>>> everyCall(FWLibHandle_t lib) {
  // The lambdas capture by value because they are returned and run after this local and the
  // parameter are gone.
  const FWRuleSetID_t a = rs("a");
  return {
      {"create", [=] { return FW_CreateRuleSet(lib, nullptr, nullptr, a, a, 1, nullptr); }},
      {"get root",
       [=] { return FW_GetRootRuleSet(lib, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"set root", [=] { return FW_SetRootRuleSet(lib, nullptr, nullptr, rs(""), rs("")); }},
      {"clear root", [=] { return FW_ClearRootRuleSet(lib, nullptr, nullptr); }},
      {"destroy", [=] { return FW_DestroyRuleSet(lib, nullptr, nullptr, a); }},
      {"destroy all", [=] { return FW_DestroyAllRuleSet(lib, nullptr, nullptr, nullptr); }},
      {"count", [=] { return FW_GetRuleSetCount(lib, nullptr, nullptr, nullptr); }},
      {"list", [=] { return FW_GetRuleSetList(lib, nullptr, nullptr, 0, 0, nullptr, nullptr); }},
      {"set jump", [=] { return FW_SetRuleSetJump(lib, nullptr, nullptr, a, a); }},
      {"get jump", [=] { return FW_GetRuleSetJump(lib, nullptr, nullptr, a, nullptr); }},
      {"clear jump", [=] { return FW_ClearRuleSetJump(lib, nullptr, nullptr, a); }},
      {"clear", [=] { return FW_ClearRuleSet(lib, nullptr, nullptr, a, nullptr); }},
      {"rule count",
       [=] { return FW_GetRuleCountOfRuleSet(lib, nullptr, nullptr, a, 3, nullptr); }},
      {"rules",
       [=] {
         return FW_GetRuleOfRuleSet(lib, nullptr, nullptr, a, 3, 0, 0, nullptr, nullptr, nullptr);
       }},
      {"stats",
       [=] {
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, a, 3, 0, 0, nullptr, nullptr, nullptr);
       }},
      {"dlb",
       [=] {
         return FW_GetDlbOfRuleSet(lib, nullptr, nullptr, a, 3, 0, 0, nullptr, nullptr, nullptr);
       }},
  };
}

// The calls carry other bad arguments too, such as null outputs and type 3. Getting the handle
// status from each of them shows that the handle is checked first.
TEST(RuleSetWrappers, ANullHandleIsRefusedBeforeAnythingElse) {
  for (const auto& [name, call] : everyCall(nullptr))
    EXPECT_EQ(call(), FW_STATUS_INVALID_LIB_HANDLE) << name;
}

TEST(RuleSetWrappers, RefuseBadArgumentsBeforeSending) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  const FWRuleSetID_t a = rs("a");
  FWRuleSetID_t id{};
  uint32_t word = 0;
  FWRule_t rules[2] = {ruleRecord(1, "10.0.0.1"), ruleRecord(2, "10.0.0.2")};
  FWRuleStat_t stats[2];
  const uint32_t ids[] = {1};
  // Each row is named after the argument it breaks, though the dlb row passes a null output as
  // well. These lambdas may capture by reference since they run inside this test.
  const std::pair<const char*, std::function<FWStatus_t()>> rows[] = {
      {"rules with count 0",
       [&] { return FW_CreateRuleSet(lib, nullptr, nullptr, a, a, 0, rules); }},
      {"no rules with count 1",
       [&] { return FW_CreateRuleSet(lib, nullptr, nullptr, a, a, 1, nullptr); }},
      {"root: layer 3",
       [&] { return FW_GetRootRuleSet(lib, nullptr, nullptr, nullptr, &id, &word); }},
      {"root: layer 2",
       [&] { return FW_GetRootRuleSet(lib, nullptr, nullptr, &id, nullptr, &word); }},
      {"root: word", [&] { return FW_GetRootRuleSet(lib, nullptr, nullptr, &id, &id, nullptr); }},
      {"destroy all", [&] { return FW_DestroyAllRuleSet(lib, nullptr, nullptr, nullptr); }},
      {"count", [&] { return FW_GetRuleSetCount(lib, nullptr, nullptr, nullptr); }},
      {"list: names",
       [&] { return FW_GetRuleSetList(lib, nullptr, nullptr, 1, 0, nullptr, &word); }},
      {"list: max", [&] { return FW_GetRuleSetList(lib, nullptr, nullptr, 0, 0, &id, &word); }},
      {"list: count", [&] { return FW_GetRuleSetList(lib, nullptr, nullptr, 1, 0, &id, nullptr); }},
      {"get jump", [&] { return FW_GetRuleSetJump(lib, nullptr, nullptr, a, nullptr); }},
      {"clear", [&] { return FW_ClearRuleSet(lib, nullptr, nullptr, a, nullptr); }},
      {"rule count: count",
       [&] { return FW_GetRuleCountOfRuleSet(lib, nullptr, nullptr, a, 0, nullptr); }},
      {"rule count: type 3",
       [&] { return FW_GetRuleCountOfRuleSet(lib, nullptr, nullptr, a, 3, &word); }},
      {"rules: type 3",
       [&] {
         return FW_GetRuleOfRuleSet(lib, nullptr, nullptr, a, 3, 2, 0, nullptr, rules, &word);
       }},
      {"rules: out",
       [&] { return FW_GetRuleOfRuleSet(lib, nullptr, nullptr, a, 0, 2, 0, ids, nullptr, &word); }},
      {"stats: max 0",
       [&] {
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, a, 0, 0, 0, nullptr, stats, &word);
       }},
      {"stats: count",
       [&] {
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, a, 0, 2, 0, nullptr, stats, nullptr);
       }},
      {"dlb: type 3",
       [&] {
         return FW_GetDlbOfRuleSet(lib, nullptr, nullptr, a, 3, 1, 0, nullptr, nullptr, &word);
       }},
  };
  for (const auto& [name, call] : rows) EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << name;
  // The peer records what it receives, so an empty list shows that the refusals happened before a
  // message went out.
  EXPECT_TRUE(peer.opcodes.empty());
}

TEST(RuleSetWrappers, KernelAndCommandRefusalsLeaveTheOutputsAlone) {
  // Overwrites the whole reply body and then refuses, so a wrapper that copied before looking at
  // the status would leave 0x11 in the outputs.
  CannedPeer peer([](uint16_t, uint8_t* body, uint32_t size) {
    std::memset(body, 0x11, size);  // whatever the kernel scribbled, it said no
    return uint32_t{FW_STATUS_NO_RULESET};
  });
  FWLibHandle_t lib = peer.lib();
  FWRuleSetID_t l3, l2;
  // The outputs get a pattern that differs from the peer's 0x11 and from zero, so both a copied
  // reply and a clearing of the output would be noticed.
  std::memset(&l3, 0xab, sizeof l3);
  std::memset(&l2, 0xab, sizeof l2);
  uint32_t word = 0xabababab, count = 0xabababab;
  FWRuleStat_t stats[2];
  std::memset(stats, 0xab, sizeof stats);
  EXPECT_EQ(FW_GetRootRuleSet(lib, nullptr, nullptr, &l3, &l2, &word), FW_STATUS_NO_RULESET);
  EXPECT_EQ(FW_GetRuleSetCount(lib, nullptr, nullptr, &count), FW_STATUS_NO_RULESET);
  EXPECT_EQ(FW_GetStatOfRuleSet(lib, nullptr, nullptr, rs("a"), 0, 2, 0, nullptr, stats, &count),
            FW_STATUS_NO_RULESET);
  EXPECT_EQ(FW_GetRuleSetJump(lib, nullptr, nullptr, rs("a"), &l3), FW_STATUS_NO_RULESET);
  // A name takes 64 bytes, and 64 * 0x4000000 is exactly 2^32, one more than a 32-bit size can
  // hold. The command refuses this itself, so the peer's status is not what comes back.
  EXPECT_EQ(FW_GetRuleSetList(lib, nullptr, nullptr, 0x4000000, 0, &l2, &count),
            FW_STATUS_INTEGER_TOO_LARGE)
      << "the command's own refusal";
  EXPECT_EQ(FW_SetRootRuleSet(lib, nullptr, nullptr, rs(""), rs("")), FW_STATUS_INVALID_ARGUMENT);
  // Reads the bytes as uint8_t, because a signed char holding 0xab would be negative and never
  // equal 0xab.
  for (uint8_t b : std::string(reinterpret_cast<char*>(&l3), sizeof l3)) ASSERT_EQ(b, 0xab);
  for (uint8_t b : std::string(reinterpret_cast<char*>(&l2), sizeof l2)) ASSERT_EQ(b, 0xab);
  for (uint8_t b : std::string(reinterpret_cast<char*>(stats), sizeof stats)) ASSERT_EQ(b, 0xab);
  EXPECT_EQ(word, 0xababababu);
  EXPECT_EQ(count, 0xababababu);
}

TEST(RuleSetWrappers, StatisticsComeFromAfterTheRequestedIdArea) {
  // max 5, two returned: 80 bytes from 80 + 4 * 5.
  CannedPeer peer([](uint16_t, uint8_t* body, uint32_t size) {
    // 80 fixed bytes, then for each requested entry a 4-byte id and a 40-byte statistic: 80 + 44 *
    // 5 = 300.
    EXPECT_EQ(size, 80u + 44u * 5u);
    ByteOrder::LE::put32(body, 76, 2);
    // Entries start behind the id area for all five requested, at 80 + 20 = 100, although only two
    // are returned. Twenty words of 4 bytes fill those two.
    for (uint32_t i = 0; i < 20; ++i) ByteOrder::LE::put32(body, 100 + 4 * i, 1000 + i);
    return 0u;
  });
  FWRuleStat_t stats[5];
  std::memset(stats, 0xab, sizeof stats);
  uint32_t count = 0;
  ASSERT_EQ(
      FW_GetStatOfRuleSet(peer.lib(), nullptr, nullptr, rs("a"), 0, 5, 0, nullptr, stats, &count),
      FW_STATUS_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ByteOrder::LE::get32(stats[0].raw, 0), 1000u);
  // Entry 1 begins at word 10, and offset 36 is its word 9, hence 1000 + 19.
  EXPECT_EQ(ByteOrder::LE::get32(stats[1].raw, 36), 1019u);
  EXPECT_EQ(stats[2].raw[0], 0xab) << "only the returned entries are written";
}

TEST(RuleSetWrappers, ARepliedCountAboveTheRoomAskedForIsCut) {
  // Serves two layouts. For opcode 2 the count is at 8 and the names start at 12. For opcode 11
  // the count is at 76 and the entries start at 84, which is 80 plus one 4-byte id.
  CannedPeer peer([](uint16_t opcode, uint8_t* body, uint32_t size) {
    // Claims far more than the request had room for.
    if (opcode == 2) ByteOrder::LE::put32(body, 8, 1000);
    if (opcode == 11) ByteOrder::LE::put32(body, 76, 1000);
    std::memset(body + (opcode == 2 ? 12 : 84), 'z', size - (opcode == 2 ? 12 : 84));
    return 0u;
  });
  // One element more than the call is told about, so a copy beyond the two requested would
  // overwrite the pattern in the third.
  FWRuleSetID_t names[3];
  std::memset(names, 0xab, sizeof names);
  uint32_t count = 0;
  ASSERT_EQ(FW_GetRuleSetList(peer.lib(), nullptr, nullptr, 2, 0, names, &count), FW_STATUS_OK);
  // The peer claimed 1000. Both the reported count and the copy are limited to the 2 requested, so
  // callers can loop up to count without leaving their array.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(names[1].id[63], 'z');
  EXPECT_EQ(static_cast<uint8_t>(names[2].id[0]), 0xab);

  FWRuleDlb_t dlbs[2];
  std::memset(dlbs, 0xab, sizeof dlbs);
  // Room for one entry this time. The count variable still holds 2 from the list call, so reading
  // 1 below shows it was written again.
  ASSERT_EQ(
      FW_GetDlbOfRuleSet(peer.lib(), nullptr, nullptr, rs("a"), 0, 1, 0, nullptr, dlbs, &count),
      FW_STATUS_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(dlbs[0].raw[55], 'z');
  EXPECT_EQ(dlbs[1].raw[0], 0xab);
}

TEST(RuleSetWrappers, CopyTheirWordsAndNames) {
  // Puts a distinct value at the place where each reply carries its result. Results that follow a
  // 64-byte ruleset name start at 64 or later, while replies without a name start at 0.
  CannedPeer peer([](uint16_t opcode, uint8_t* body, uint32_t) {
    switch (opcode) {
      case 4:  // names fill their fields: copied as they stand
        std::memset(body, 'l', 64);
        std::memset(body + 64, 'm', 64);
        ByteOrder::LE::put32(body, 128, 0x1234);
        break;
      case 43:
        ByteOrder::LE::putText(body, 64, 64, "target");
        break;
      case 1:
        ByteOrder::LE::put32(body, 0, 6);
        break;
      case 6:
        ByteOrder::LE::put32(body, 64, 77);
        break;
      case 8:
        ByteOrder::LE::put32(body, 68, 9);
        break;
      case 41:
        ByteOrder::LE::put32(body, 0, 41);
        break;
    }
    return 0u;
  });
  FWLibHandle_t lib = peer.lib();
  FWRuleSetID_t l3, l2, target;
  uint32_t word = 0, count = 0, result = 0;
  ASSERT_EQ(FW_GetRootRuleSet(lib, nullptr, nullptr, &l3, &l2, &word), FW_STATUS_OK);
  // The name fills all 64 bytes and has no terminator, so the length must be given. Treating the
  // id as a C string would read past it.
  EXPECT_EQ(std::string(l3.id, 64), std::string(64, 'l'));
  EXPECT_EQ(std::string(l2.id, 64), std::string(64, 'm'));
  EXPECT_EQ(word, 0x1234u);
  ASSERT_EQ(FW_GetRuleSetJump(lib, nullptr, nullptr, rs("a"), &target), FW_STATUS_OK);
  // This name is shorter than its field, so it ends in a zero and can be compared as a C string.
  EXPECT_STREQ(target.id, "target");
  ASSERT_EQ(FW_GetRuleSetCount(lib, nullptr, nullptr, &count), FW_STATUS_OK);
  EXPECT_EQ(count, 6u);
  ASSERT_EQ(FW_ClearRuleSet(lib, nullptr, nullptr, rs("a"), &result), FW_STATUS_OK);
  EXPECT_EQ(result, 77u);
  ASSERT_EQ(FW_GetRuleCountOfRuleSet(lib, nullptr, nullptr, rs("a"), 2, &count), FW_STATUS_OK);
  EXPECT_EQ(count, 9u);
  ASSERT_EQ(FW_DestroyAllRuleSet(lib, nullptr, nullptr, &result), FW_STATUS_OK);
  EXPECT_EQ(result, 41u);
  // The calls from here on have no outputs, so their status and the opcode recorded for them are
  // all there is to check.
  EXPECT_EQ(FW_SetRootRuleSet(lib, nullptr, nullptr, rs("web"), rs("")), FW_STATUS_OK);
  EXPECT_EQ(FW_ClearRootRuleSet(lib, nullptr, nullptr), FW_STATUS_OK);
  EXPECT_EQ(FW_DestroyRuleSet(lib, nullptr, nullptr, rs("a")), FW_STATUS_OK);
  EXPECT_EQ(FW_SetRuleSetJump(lib, nullptr, nullptr, rs("a"), rs("b")), FW_STATUS_OK);
  EXPECT_EQ(FW_ClearRuleSetJump(lib, nullptr, nullptr, rs("a")), FW_STATUS_OK);
  // Recorded in the order of the calls above, beginning with 4 for get root and 43 for get jump.
  // Moving a call means moving its entry here.
  EXPECT_EQ(peer.opcodes, (std::vector<uint16_t>{4, 43, 1, 6, 8, 41, 3, 29, 7, 42, 44}));
}

TEST(RuleSetWrappers, RuleQueriesAskByIdsOrByPage) {
  CannedPeer peer;
  FWRule_t rules[3];
  uint32_t count = 0;
  // Unsorted and with a duplicate on purpose: the request must carry 2, 8 and then a zero in the
  // unused third place.
  const uint32_t ids[] = {8, 2, 8};
  ASSERT_EQ(
      FW_GetRuleOfRuleSet(peer.lib(), nullptr, nullptr, rs("a"), 1, 3, 99, ids, rules, &count),
      FW_STATUS_OK);
  ASSERT_EQ(
      FW_GetRuleOfRuleSet(peer.lib(), nullptr, nullptr, rs("a"), 2, 3, 99, nullptr, rules, &count),
      FW_STATUS_OK);
  ASSERT_EQ(peer.bodies.size(), 2u);
  const uint8_t* byId = peer.bodies[0].data();
  // Still the room asked for, 3, and not the number of distinct ids, which is 2. The id area is
  // sized by this figure.
  EXPECT_EQ(ByteOrder::LE::get32(byId, 64), 3u);
  EXPECT_EQ(ByteOrder::LE::get32(byId, 68), 0u) << "start is not sent with ids";
  EXPECT_EQ(ByteOrder::LE::get16(byId, 72), 0u);
  EXPECT_EQ(ByteOrder::LE::get32(byId, 80), 2u);
  EXPECT_EQ(ByteOrder::LE::get32(byId, 84), 8u);
  EXPECT_EQ(ByteOrder::LE::get32(byId, 88), 0u);
  const uint8_t* paged = peer.bodies[1].data();
  EXPECT_EQ(ByteOrder::LE::get32(paged, 68), 99u);
  // The word at 72 separates the two kinds of query: 0 when ids are sent, 1 when paging from a
  // start value. The rule type follows at 74.
  EXPECT_EQ(ByteOrder::LE::get16(paged, 72), 1u);
  EXPECT_EQ(paged[74], 2u);
  EXPECT_EQ(count, 0u);
}

// A kernel that keeps created rulesets and answers rule queries from them.
class RuleSetStore {
 public:
  // Handles the two opcodes the round trip needs. Opcode 3 stores the records under the name at
  // offset 64; opcode 9 looks up the name at offset 0 and returns as many records as were asked
  // for and are stored.
  uint32_t answer(uint16_t opcode, uint8_t* body, uint32_t size) {
    const std::string name = ByteOrder::LE::getText(body, opcode == 3 ? 64 : 0, 64);
    if (opcode == 3) {
      const uint32_t n = ByteOrder::LE::get32(body, 128);
      // The ull suffix keeps the product in 64 bits. With n = 13015053, a 32-bit 330 * n would
      // wrap to 194 and let a short message through, and the copy below relies on this check.
      if (size < 160 + 330ull * n) return FW_STATUS_BAD_MESSAGE;
      // Storing under a name that exists replaces its old records. With n = 0 the name is kept
      // with no records, which differs from a name that was never stored.
      mRules[name].assign(body + 160, body + 160 + 330 * n);
      ByteOrder::LE::put32(body, 152, n);
      return 0;
    }
    if (opcode != 9) return FW_STATUS_NOT_SUPPORTED;
    auto it = mRules.find(name);
    if (it == mRules.end()) return FW_STATUS_NO_RULESET;
    const uint32_t asked = ByteOrder::LE::get32(body, 64);
    // Never more than the request has room for, nor more than is stored. The stored bytes divided
    // by 330 give the number of records.
    const uint32_t n = std::min<uint32_t>(asked, static_cast<uint32_t>(it->second.size() / 330));
    ByteOrder::LE::put32(body, 76, n);
    // The offset depends on the number asked for, not the number returned. Asking for 4 with 2
    // stored puts 660 bytes at 80 + 16 = 96.
    std::memcpy(body + 80 + 4 * asked, it->second.data(), 330 * n);
    return 0;
  }

 private:
  std::map<std::string, std::vector<uint8_t>> mRules;
};

TEST(RuleSetWrappers, ACreatedRuleSetReadsBackRecordForRecord) {
  // Declared before the peer, whose handler refers to it, so that it is destroyed after the peer.
  RuleSetStore store;
  CannedPeer peer(
      [&](uint16_t op, uint8_t* body, uint32_t size) { return store.answer(op, body, size); });
  const FWRule_t rules[2] = {ruleRecord(10, "192.168.1.1"), ruleRecord(20, "192.168.1.2")};
  ASSERT_EQ(FW_CreateRuleSet(peer.lib(), nullptr, nullptr, rs("web"), rs(""), 2, rules),
            FW_STATUS_OK);
  // Room for four while two are stored, so the count must come from the reply and not from the
  // request.
  FWRule_t back[4];
  uint32_t count = 0;
  ASSERT_EQ(
      FW_GetRuleOfRuleSet(peer.lib(), nullptr, nullptr, rs("web"), 0, 4, 0, nullptr, back, &count),
      FW_STATUS_OK);
  ASSERT_EQ(count, 2u);
  // Compares the first two records byte by byte, which is the size of the array sent.
  EXPECT_EQ(std::memcmp(back, rules, sizeof rules), 0);
  char text[512];
  ASSERT_EQ(FW_GetRuleString(&back[1], 1, text, sizeof text), FW_STATUS_OK);
  EXPECT_STREQ(text, "rule 20 at 20 in protocol udp from ip 192.168.1.2 to any drop;");

  // A null rule pointer is accepted when the count is 0. The message is then just the 160 fixed
  // bytes in front of the records.
  ASSERT_EQ(FW_CreateRuleSet(peer.lib(), nullptr, nullptr, rs("empty"), rs(""), 0, nullptr),
            FW_STATUS_OK);
  EXPECT_EQ(peer.bodies.back().size(), 160u);
  // This name was never created, so the store's refusal comes back through the wrapper unchanged.
  EXPECT_EQ(
      FW_GetRuleOfRuleSet(peer.lib(), nullptr, nullptr, rs("none"), 0, 4, 0, nullptr, back, &count),
      FW_STATUS_NO_RULESET);
}

// The call takes a jump target that the create's message has no room for:
// the log says it is not set.
TEST(RuleSetWrappers, CreateRuleSetSaysItsJumpTargetIsNotSent) {
  CannedPeer peer;
  LogCapture log;
  // The call still returns OK, so a caller who looks only at the status does not learn that the
  // target was dropped.
  ASSERT_EQ(FW_CreateRuleSet(peer.lib(), nullptr, nullptr, rs("web"), rs("next"), 0, nullptr),
            FW_STATUS_OK);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"[WARN] create ruleset web: jump target next is not sent; "
                                     "use set jumpto of ruleset\n"});
}

}  // namespace
