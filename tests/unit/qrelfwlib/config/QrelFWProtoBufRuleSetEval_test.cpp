// Ruleset evaluation: what a vNIC or the host gets sent, rule matching, TCP
// strict, failures, and the sets an update sends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../support/LogCapture.h"
#include "RuleSetEvalTestUtil.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"

namespace QrelFirewall {
namespace {

using namespace RuleSetEvalTest;
using testing::CannedPeer;
using testing::LogCapture;

TEST(RuleSetEval, VnicGetsItsRulesSetsRootAndTcpStrict) {
  // Rule 2 names two sets, which are merged into the composite src2. Rule 3 applies to another
  // tag, so neither it nor a separate c2 is sent. Rule 5 goes out although no set is sent for the
  // name it targets.
  auto rs = load(
      "rule { id: 1 direction: IN action: PASS ruleLayer: LAYER2 "
      "  fromAddress { addressIds: 'm1' } } " +
      l3Rule(2, "fromAddress { addressIds: 'c1' addressIds: 'c2' }") +
      l3Rule(3, "toAddress { addressIds: 'c2' } appliedOn: 't-other'") +
      l3Rule(4, "actionTarget: 'addrset pool'", "SNAT") +
      l3Rule(5, "actionTarget: 'addrset elsewhere'", "SNAT") + l3Rule(9, "default: true", "DROP"));
  CannedPeer peer = kernel();
  PBEvalContext_t ctx = contextFor();
  LogCapture log;
  ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK) << ::testing::PrintToString(log.lines());
  // The root is an unnamed ruleset of jump rules; no other opcode sets it.
  EXPECT_EQ(sent(peer), (Lines{"set m1", "set pool", "set src2", "ruleset rs_L2: 1",
                               "ruleset rs: 2 4 5 9", "ruleset : 1 2", "tcp strict 1"}));
  for (uint16_t opcode : peer.opcodes) EXPECT_NE(opcode, 5);

  // A peer that shares sets gets the same rulesets and TCP strict value, but no set commands.
  CannedPeer sharing = kernel(true);
  ASSERT_EQ(rs->eval(sharing.lib(), &ctx), FW_STATUS_OK);
  EXPECT_EQ(sent(sharing),
            (Lines{"ruleset rs_L2: 1", "ruleset rs: 2 4 5 9", "ruleset : 1 2", "tcp strict 1"}));
}

TEST(RuleSetEval, RulesMatchByHostSetVnicAndTag) {
  // Rule 1 has no restriction and matches everywhere. Rule 7 names a foreign tag and this vNIC,
  // and is expected to match: one fitting entry is enough.
  auto rs =
      load(l3Rule(1, "") + l3Rule(2, std::string("vnic: '") + kMine + "'") +
           l3Rule(3, std::string("vnic: '") + kOther + "'") + l3Rule(4, "appliedOn: 't-mine'") +
           l3Rule(5, "appliedOn: 't-other'") + l3Rule(6, "appliedOn: 'h1'") +
           l3Rule(7, std::string("appliedOn: 't-other' vnic: '") + kMine + "'"));
  // On host-a with the vNIC's own port id, rules 3 and 5 drop out. On host-b rule 6 goes too, as
  // its host set h1 does not hold that host. Without a valid port id the vNIC and tag rules 2, 4
  // and 7 fail as well.
  const struct {
    const char* hostId;
    const char* portId;
    const char* expected;
  } cases[] = {
      {"host-a", kPortId, "ruleset rs: 1 2 4 6 7"},
      {"host-b", kPortId, "ruleset rs: 1 2 4 7"},
      // A port id that is no uuid is no vNIC of any list; host sets still hold.
      {"host-a", "not a vnic", "ruleset rs: 1 6"},
      {"host-b", "00 11 22 33", "ruleset rs: 1"},
  };
  for (const auto& c : cases) {
    CannedPeer peer = kernel();
    PBEvalContext_t ctx = contextFor(c.hostId, c.portId);
    ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK) << c.portId;
    // No rule names an address set, so entry 0 is the layer-2 ruleset and entry 1 the layer-3 one.
    EXPECT_EQ(sent(peer).at(1), c.expected) << c.hostId << " " << c.portId;
  }
}

TEST(RuleSetEval, LastAddedLayer3RuleDecidesTcpStrictUnlessTheGlobalSwitchDoes) {
  // Strict needs a default rule that drops or rejects, and it must be the last one added. In the
  // fifth row rule 2 comes later and is no default, so the value falls to 0. In the sixth, rule 2
  // does not apply to this vNIC and is not added, so rule 1 still decides.
  const struct {
    std::string rules;
    const char* expected;
  } cases[] = {
      {l3Rule(1, "default: true", "DROP"), "tcp strict 1"},
      {l3Rule(1, "default: true", "REJECT"), "tcp strict 1"},
      {l3Rule(1, "default: true", "PASS"), "tcp strict 0"},
      {l3Rule(1, "", "DROP"), "tcp strict 0"},
      {l3Rule(1, "default: true", "DROP") + l3Rule(2, ""), "tcp strict 0"},
      {l3Rule(1, "default: true", "DROP") + l3Rule(2, "appliedOn: 't-other'"), "tcp strict 1"},
  };
  for (const auto& c : cases) {
    auto rs = load(c.rules);
    CannedPeer peer = kernel();
    PBEvalContext_t ctx = contextFor();
    ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK);
    EXPECT_EQ(sent(peer).back(), c.expected) << c.rules;
  }

  auto rs = load(l3Rule(1, "default: true", "DROP"));
  // The third member selects the switches to change and the fourth gives their values. This one
  // selects 0x4 and sets it to 0; the next selects 0x1 alone, and so must leave the TCP strict
  // choice standing.
  const PBUpdate_t off{{'P', 'B', 'U'}, 0, 0x4, 0x0};
  const PBUpdate_t l2Only{{'P', 'B', 'U'}, 0, 0x1, 0x1};
  ASSERT_EQ(rs->modify(&off), FW_STATUS_OK);
  ASSERT_EQ(rs->modify(&l2Only), FW_STATUS_OK);
  EXPECT_TRUE(rs->tcpStrictByGlobal());
  CannedPeer peer = kernel();
  PBEvalContext_t ctx = contextFor();
  ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK);
  // Rule 1 alone would give 1, as in the first row above; the global switch overrides it.
  EXPECT_EQ(sent(peer).back(), "tcp strict 0");
}

TEST(RuleSetEval, FailuresStopBeforeTcpStrict) {
  auto rs =
      load(l3Rule(1, "fromAddress { addressIds: 'c1' }") + l3Rule(2, "default: true", "DROP"));
  int creates = 0;
  // The counter advances on address-set commands alone, because the opcode is tested first. The
  // first of them fails and everything else succeeds, so an eval that carried on would show up as
  // ruleset lines after the set.
  CannedPeer peer([&](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
    return opcode == kCreateAddrSet && ++creates == 1 ? uint32_t{FW_STATUS_NO_RULESET} : 0u;
  });
  PBEvalContext_t ctx = contextFor();
  EXPECT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_NO_RULESET);
  // The failed command is itself recorded by the peer, hence one line and not none.
  EXPECT_EQ(sent(peer), (Lines{"set c1"}));
}

// "<id>_L2" is cut to the kernel's 63 characters; only the id whose cut
// layer-2 name is the layer-3 name itself is refused, before anything is sent.
TEST(RuleSetEval, Layer2NameIsCutAndRefusedOnlyWhenItWouldBeTheLayer3Name) {
  // With 60 characters the full "_L2" fits, since 60 + 3 = 63. At 61 two characters of it are
  // left, at 62 one, and at 63 none, which would make both names equal.
  const struct {
    size_t length;
    FWStatus_t expected;
    const char* suffix;
  } cases[] = {
      {60, FW_STATUS_OK, "_L2"},
      {61, FW_STATUS_OK, "_L"},
      {62, FW_STATUS_OK, "_"},
      {63, FW_STATUS_NAME_TOO_LONG, nullptr},
  };
  PBEvalContext_t ctx = contextFor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string id(c.length, 'r');
    auto named = load(l3Rule(1, ""), id);
    CannedPeer quiet = kernel();
    EXPECT_EQ(named->eval(quiet.lib(), &ctx), c.expected);
    // The refused row has no suffix, so it must leave the loop before the expected names are built
    // from it.
    if (c.expected != FW_STATUS_OK) {
      EXPECT_TRUE(quiet.opcodes.empty());
      continue;
    }
    // The layer-2 ruleset is sent even though it has no rules, since the root refers to both.
    EXPECT_EQ(sent(quiet), (Lines{"ruleset " + id + c.suffix + ":", "ruleset " + id + ": 1",
                                  "ruleset : 1 2", "tcp strict 0"}));
  }
}

// A null context stands for the host: sets are sent, but no rulesets, root or TCP strict.
TEST(RuleSetEval, HostWideSendsReferencedSetsAndPendingOnes) {
  auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' addressIds: 'c2' }") +
                 l3Rule(2, "toAddress { addressIds: 'c2' }") + l3Rule(3, "appliedOn: 'h1'"));
  CannedPeer peer = kernel();
  ASSERT_EQ(rs->eval(peer.lib(), nullptr), FW_STATUS_OK);
  // Container c1 is used only inside the composite src1, so it is not sent by itself; c2 is,
  // because rule 2 refers to it alone.
  EXPECT_EQ(sent(peer), (Lines{"set c2", "set src1"}));

  auto update = containerSet(
      "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
      "address: '10.9.0.1' }");
  ASSERT_EQ(rs->beginUpdate(update.get()), FW_STATUS_OK);
  CannedPeer pending = kernel();
  ASSERT_EQ(rs->eval(pending.lib(), nullptr), FW_STATUS_OK);
  // While the update is pending, the replaced container and the composite holding it are sent, and
  // the untouched c2 is not.
  EXPECT_EQ(sent(pending), (Lines{"set c1", "set src1"}));
  // A vNIC without optimisation gets the same; one sharing sets gets nothing.
  CannedPeer vnic = kernel();
  PBEvalContext_t ctx = contextFor();
  ASSERT_EQ(rs->eval(vnic.lib(), &ctx), FW_STATUS_OK);
  EXPECT_EQ(sent(vnic), (Lines{"set c1", "set src1"}));
  CannedPeer sharing = kernel(true);
  ASSERT_EQ(rs->eval(sharing.lib(), &ctx), FW_STATUS_OK);
  EXPECT_EQ(sent(sharing), Lines{});
  EXPECT_EQ(rs->endUpdate(), FW_STATUS_OK);
  // The first call closed the update, so a second one finds nothing pending and fails.
  EXPECT_EQ(rs->endUpdate(), FW_STATUS_UNKNOWN_ERROR);
  EXPECT_EQ(rs->posteval(nullptr, &ctx), FW_STATUS_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

using namespace RuleSetEvalTest;
using testing::CannedPeer;

// The IPv4 hosts of each address set sent, in the order of the body, by name.
std::map<std::string, std::vector<std::string>> sentSets(const CannedPeer& peer) {
  // Opcodes and bodies run in parallel, one entry of each per command. As read here, a body has
  // the name in its first 36 bytes, a little-endian record count at 36, and 40-byte records from
  // 68 on.
  std::map<std::string, std::vector<std::string>> sets;
  for (size_t i = 0; i < peer.opcodes.size(); ++i) {
    if (peer.opcodes[i] != kCreateAddrSet) continue;
    const std::vector<uint8_t>& body = peer.bodies[i];
    // The entry is created before the records are read, so an empty set still appears by name. A
    // set sent twice would have its hosts appended to the same list.
    auto& hosts = sets[ByteOrder::LE::getText(body.data(), 0, 36)];
    const uint32_t n = ByteOrder::LE::get32(body.data(), 36);
    // The second condition stops at the last record that fits, should the count exceed the body:
    // the first record needs 68 + 40 = 108 bytes.
    for (uint32_t r = 0; r < n && 68 + (r + 1) * 40 <= body.size(); ++r) {
      // The address starts 4 bytes into its record, so that of the second record is at 68 + 40 + 4
      // = 112.
      const uint8_t* a = body.data() + 68 + r * 40 + 4;
      hosts.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                      std::to_string(a[2]) + "." + std::to_string(a[3]));
    }
  }
  return sets;
}

// A container the update deletes reaches the vNIC as an empty one would: its
// set empty, and the composites holding it without its addresses.
TEST(RuleSetEval, ADeletedContainerIsSentEmptyWithItsComposites) {
  // Container c1 is used both inside the composite src1 and alone in rule 2, so the deletion has
  // to reach both sets.
  auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' addressIds: 'c2' }") +
                 l3Rule(2, "toAddress { addressIds: 'c1' }"));
  auto update = containerSet(
      "container { type: IPSET action: DELETE id: 'c1' generationNumber: 2 "
      "address: '10.9.0.1' }");
  ASSERT_EQ(rs->beginUpdate(update.get()), FW_STATUS_OK);
  CannedPeer peer = kernel();
  PBEvalContext_t ctx = contextFor();
  ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK);
  // The address carried by the DELETE entry must not appear, and src1 keeps just the address of
  // c2.
  EXPECT_EQ(sentSets(peer),
            (std::map<std::string, std::vector<std::string>>{{"c1", {}}, {"src1", {"10.0.0.2"}}}));
}

// Composites share a set only with equal member lists (joined without a
// separator, {a, bc} and {ab, c} read alike); each holds its members'
// records member by member, repeats included.
TEST(RuleSetEval, CompositesShareOnlyEqualMemberListsAndKeepMemberOrder) {
  // The ids are chosen so that a + bc and ab + c join to the same text, and the addresses of bc
  // are given in descending order to show how records are sorted within a member.
  const std::string containers =
      "container { type: IPSET action: REPLACE id: 'a' generationNumber: 1 address: '10.0.0.9' } "
      "container { type: IPSET action: REPLACE id: 'bc' generationNumber: 1 "
      "  address: '10.0.0.2' address: '10.0.0.1' } "
      "container { type: IPSET action: REPLACE id: 'ab' generationNumber: 1 address: '10.0.0.3' } "
      "container { type: IPSET action: REPLACE id: 'c' generationNumber: 1 address: '10.0.0.9' } ";
  auto rs = load(l3Rule(1, "fromAddress { addressIds: 'a' addressIds: 'bc' }") +
                 l3Rule(2, "fromAddress { addressIds: 'ab' addressIds: 'c' }") +
                 l3Rule(3, "toAddress { addressIds: 'bc' addressIds: 'a' }") +
                 l3Rule(4, "toAddress { addressIds: 'c' addressIds: 'a' }") + containers);
  // The lists of rules 1 and 3 hold the same members in another order and on the other side, so
  // dst3 resolves to src1 and has no set of its own.
  EXPECT_EQ(rs->compositeIds(), (PBStringSet_t{"dst4", "src1", "src2"}));
  EXPECT_EQ(rs->composites().at("dst3")->compId, "src1");
  EXPECT_EQ(rs->composites().at("dst4")->compId, "dst4");
  CannedPeer peer = kernel();
  PBEvalContext_t ctx = contextFor();
  // The level is raised before eval because the test looks for a log line about a single address.
  testing::ScopedLevel detailed(FW_LOG_PROTOBUF, 2);
  testing::LogCapture log;
  ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK);
  EXPECT_TRUE(log.contains("add address from container bc: ip 10.0.0.1\n"));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"src1", {"10.0.0.9", "10.0.0.1", "10.0.0.2"}},
      {"src2", {"10.0.0.3", "10.0.0.9"}},
      {"dst4", {"10.0.0.9", "10.0.0.9"}},
  };
  EXPECT_EQ(sentSets(peer), expected);

  // The same from the outside: a plain container's command, and the
  // composites sent under their own name that hold a container.
  auto command = rs->getContainerCmd("bc", false);
  ASSERT_NE(command, nullptr);
  EXPECT_NE(command->toString().find("10.0.0.2"), std::string::npos);
  // The flag picks the layer, and bc is an IP container, so asking for it at layer 2 finds
  // nothing.
  EXPECT_EQ(rs->getContainerCmd("bc", true), nullptr);
  EXPECT_EQ(rs->getContainerCmd("src1", false), nullptr) << "a composite is no plain container";
  // For bc the answer has src1 but not dst3, which shares that set. The return value says whether
  // a composite was found, so it is false for an unknown id and for the wrong layer.
  const struct {
    const char* id;
    bool layer2;
    PBStringSet_t composites;
  } cases[] = {
      {"a", false, {"dst4", "src1"}}, {"bc", false, {"src1"}},
      {"c", false, {"dst4", "src2"}}, {"a", true, {}},
      {"nothing", false, {}},
  };
  for (const auto& c : cases) {
    PBStringSet_t out;
    EXPECT_EQ(rs->compositesOf(c.id, c.layer2, out), !c.composites.empty()) << c.id;
    EXPECT_EQ(out, c.composites) << c.id;
  }
}

}  // namespace
}  // namespace QrelFirewall
