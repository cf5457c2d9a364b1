// Rulesets through request 15: a ruleset created then read back record for
// record, rule types from the action, the roots an unnamed create sets,
// statistics and load-balancing entries, unknown names, and the faults.
#include <gtest/gtest.h>

#include "FirewallHost.h"

using namespace SimTest;

namespace {

// A rule record as a client writes it: id, the flags byte at 236, the
// action id at 234 and, for a jump, its target at 168.
std::vector<uint8_t> rule(uint32_t id, uint8_t action, uint8_t flags = 0x10,
                          const std::string& target = "") {
  // Records are 330 bytes, the step createBody and the rule queries also use, so a change of size
  // has to be made in all of them together.
  std::vector<uint8_t> r(330, 0);
  // The id goes into both of the first two words; the tests compare word 0 with the ids that the
  // queries list.
  LE::put32(r.data(), 0, id);
  LE::put32(r.data(), 4, id);
  r[234] = action;
  r[236] = flags;
  LE::putText(r.data(), 168, 64, target);
  return r;
}

// The header takes 160 bytes and the records follow back to back: two rules make 160 + 660 = 820
// bytes, with the second record at 490. An empty name is a valid input here and turns the create
// into one that sets the roots.
std::vector<uint8_t> createBody(const std::string& name,
                                const std::vector<std::vector<uint8_t>>& rules) {
  Body body(160 + 330 * rules.size());
  body.name(64, 64, name).word(128, static_cast<uint32_t>(rules.size())).byte(132, 3);
  // A record longer than 330 bytes would run into the next one, and Body throws just when the
  // write passes the end of the whole body.
  for (size_t i = 0; i < rules.size(); ++i) body.bytes(160 + 330 * i, rules[i]);
  return body;
}

// Paged query of one rule type (opcodes 9, 10, 11), entries of `entry` bytes.
std::vector<uint8_t> paged(const std::string& name, uint32_t type, uint32_t count, uint32_t start,
                           uint32_t entry) {
  // Behind the 80-byte header come `count` ids of 4 bytes and then `count` entries, so the first
  // entry lies at 80 + 4 * count. With a count of 2 and entries of 330 the body is 748 bytes and
  // the first entry is at 88; with a count of 1 it is at 84.
  Body body(80 + (4 + entry) * count);
  return body.name(0, 64, name).word(64, count).word(68, start).byte(72, 1).byte(74, uint8_t(type));
}

// Asks for rules by id where paged asks by start: byte 72 stays 0 and the wanted ids fill the id
// slots from 80 on. `ids` must not be longer than `count`, or the extra ids land in the entry
// area, which Body accepts as long as they fit. Slots left over stay zero.
std::vector<uint8_t> byIds(const std::string& name, uint32_t type, const std::vector<uint32_t>& ids,
                           uint32_t count, uint32_t entry) {
  Body body(80 + (4 + entry) * count);
  body.name(0, 64, name).word(64, count).byte(74, uint8_t(type));
  for (size_t i = 0; i < ids.size(); ++i) body.word(80 + 4 * i, ids[i]);
  return body;
}

// GoogleTest builds a new fixture for each test, so every test starts from a freshly loaded host
// and no ruleset, root or fault carries over to the next.
class FirewallRuleSets : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kFirewallHost)); }
  uint32_t ruleCount(const std::string& name, uint32_t type) {
    // The type is sent in byte 64 and the count comes back at 68. The status check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value, so after a failure the
    // word is still returned.
    Answer a = send(host, 8, Body(72).name(0, 64, name).byte(64, uint8_t(type)), kA1);
    EXPECT_EQ(a.status, 0u);
    return a.word(68);
  }
  Sim::SimHost host;
};

TEST_F(FirewallRuleSets, ACreatedRuleSetReadsBackRecordForRecord) {
  // One rule of each type: action 2 falls to type 0, action 8 is a dnat rule of type 2 and action
  // 7 a snat rule of type 1. The differing flags bytes must survive the round trip as well.
  const std::vector<uint8_t> filter = rule(5, 2), dnat = rule(9, 8, 0x94), snat = rule(12, 7);
  const Answer created = send(host, 3, createBody("new-set", {filter, dnat, snat}), kA1);
  ASSERT_EQ(created.status, 0u);
  EXPECT_NE(created.body[132] & 3, 3) << "the transaction is answered";
  EXPECT_NE(created.word(136), 0u);
  EXPECT_EQ(created.word(152), 3u) << "the rule count";
  // A second create on the same host gives another id to compare with. The check asks just for a
  // different id, not for a larger one.
  const Answer again = send(host, 3, createBody("other", {}), kA1);
  EXPECT_NE(again.word(136), created.word(136)) << "a running id";
  EXPECT_EQ(again.word(152), 0u);

  // The seeded rs1 and the two rulesets created above.
  EXPECT_EQ(send(host, 1, Body(4), kA1).word(0), 3u);
  const Answer list = send(host, 2, Body(12 + 64 * 5).word(0, 5), kA1);
  ASSERT_EQ(list.word(8), 3u);
  EXPECT_EQ(list.name(12, 64), "rs1");
  EXPECT_EQ(list.name(12 + 64, 64), "new-set");
  EXPECT_EQ(list.name(12 + 128, 64), "other");
  // Word 4 is the index to start from: skipping rs1 and new-set leaves one name, and the count at
  // 8 tells how many names came back, not how many exist.
  const Answer fromTwo = send(host, 2, Body(12 + 64 * 5).word(0, 5).word(4, 2), kA1);
  EXPECT_EQ(fromTwo.word(8), 1u);
  EXPECT_EQ(fromTwo.name(12, 64), "other");

  // The action id at 234 types the rule: snat 1, dnat 2, any other 0.
  EXPECT_EQ(ruleCount("new-set", 0), 1u);
  EXPECT_EQ(ruleCount("new-set", 1), 1u);
  EXPECT_EQ(ruleCount("new-set", 2), 1u);
  // The records are held by reference, so filter, dnat and snat must outlive this array.
  const struct {
    uint32_t type;
    const std::vector<uint8_t>& record;
  } kinds[] = {{0, filter}, {1, snat}, {2, dnat}};
  for (const auto& k : kinds) {
    // Room for two is asked for although one rule matches. The record is therefore read at 88,
    // behind two id slots: its place follows the count requested, not the count answered.
    const Answer got = send(host, 9, paged("new-set", k.type, 2, 0, 330), kA1);
    ASSERT_EQ(got.word(76), 1u) << k.type;
    EXPECT_EQ(got.word(80), LE::get32(k.record.data(), 0));
    EXPECT_TRUE(std::equal(k.record.begin(), k.record.end(), got.body.begin() + 88)) << k.type;
  }
}

TEST_F(FirewallRuleSets, PagesAndIdsChooseTheRules) {
  send(host, 3, createBody("many", {rule(1, 2), rule(2, 2), rule(3, 8), rule(4, 2)}), kA1);
  // The start index counts within the type asked for. The filter rules are 1, 2 and 4, so start 1
  // gives rule 2.
  const Answer second = send(host, 9, paged("many", 0, 1, 1, 330), kA1);
  ASSERT_EQ(second.word(76), 1u);
  EXPECT_EQ(second.word(80), 2u) << "the second filter rule";
  // Indexes 0 to 2 are taken by the three filter rules, so start 3 is just past the end and gives
  // a count of 0.
  const Answer past = send(host, 9, paged("many", 0, 1, 3, 330), kA1);
  EXPECT_EQ(past.word(76), 0u);
  // Ids 1 and 4, then zero slots; id 3 is a DNAT rule, not of type 0.
  const Answer ids = send(host, 9, byIds("many", 0, {1, 3, 4}, 4, 330), kA1);
  // The answered ids are packed: 4 takes the second slot, with no gap where the refused 3 was.
  ASSERT_EQ(ids.word(76), 2u);
  EXPECT_EQ(ids.word(80), 1u);
  EXPECT_EQ(ids.word(84), 4u);
}

TEST_F(FirewallRuleSets, AnUnnamedCreateSetsTheRootsFromItsJumpRules) {
  // The flags byte picks the root: the jump with 0x10 sets the one answered at 0, the jump with
  // 0x00 the one answered at 64.
  const Answer set =
      send(host, 3, createBody("", {rule(1, 4, 0x10, "web"), rule(2, 4, 0x00, "web-l2")}), kA1);
  ASSERT_EQ(set.status, 0u);
  EXPECT_EQ(set.word(152), 2u);
  Answer roots = send(host, 4, Body(132), kA1);
  EXPECT_EQ(roots.name(0, 64), "web");
  EXPECT_EQ(roots.name(64, 64), "web-l2");
  EXPECT_EQ(send(host, 1, Body(4), kA1).word(0), 1u) << "no ruleset was made";

  // A later unnamed create replaces both roots. It has no jump with 0x10, so the first root
  // becomes empty and does not keep "web".
  send(host, 3, createBody("", {rule(1, 4, 0x00, "only-l2")}), kA1);
  roots = send(host, 4, Body(132), kA1);
  EXPECT_EQ(roots.name(0, 64), "");
  EXPECT_EQ(roots.name(64, 64), "only-l2");
  // Opcode 29 clears the roots; the second one is checked because it was still set.
  send(host, 29, Body(4), kA1);
  EXPECT_EQ(send(host, 4, Body(132), kA1).name(64, 64), "");
}

TEST_F(FirewallRuleSets, StatisticsAndLoadBalancingEntries) {
  // An entry of 40 bytes is five 64-bit counters. With a count of 1 the rule id is at 80 and the
  // counters start at 84.
  const Answer stats = send(host, 10, paged("rs1", 0, 1, 0, 40), kA1);
  ASSERT_EQ(stats.word(76), 1u);
  EXPECT_EQ(stats.word(80), 4u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(stats.wide(84 + 8 * i), 11 + i);

  const Answer dlb = send(host, 11, paged("rs1", 2, 1, 0, 56), kA1);
  ASSERT_EQ(dlb.word(76), 1u);
  EXPECT_EQ(dlb.word(80), 6u);
  const size_t e = 84;
  EXPECT_EQ(dlb.word(e), 2u) << "flows";
  EXPECT_EQ(dlb.word(e + 4), 5000u) << "the pinned clock";
  // 61 less than the pinned clock above; both are fixed numbers, so the test does not depend on
  // when it runs.
  EXPECT_EQ(dlb.word(e + 8), 4939u) << "last use";
  EXPECT_EQ(LE::get16(dlb.body.data(), e + 12), 5u) << "persistence in minutes";
  EXPECT_EQ(LE::get16(dlb.body.data(), e + 16), 1u) << "IPv4";
  EXPECT_EQ(std::vector<uint8_t>(dlb.body.begin() + e + 20, dlb.body.begin() + e + 24),
            (std::vector<uint8_t>{10, 0, 0, 9}));
}

TEST_F(FirewallRuleSets, UnknownNamesAnswerNoRuleSet) {
  // For opcode 42 the name at 0 is unknown while the target at 64 exists, so the answer shows that
  // the ruleset to change is looked up, whatever its target.
  const struct {
    uint16_t opcode;
    std::vector<uint8_t> body;
  } cases[] = {
      {6, Body(72).name(0, 64, "nope")},
      {7, Body(64).name(0, 64, "nope")},
      {8, Body(72).name(0, 64, "nope")},
      {9, paged("nope", 0, 1, 0, 330)},
      {10, paged("nope", 0, 1, 0, 40)},
      {11, paged("nope", 2, 1, 0, 56)},
      {42, Body(128).name(0, 64, "nope").name(64, 64, "rs1")},
      {43, Body(128).name(0, 64, "nope")},
      {44, Body(64).name(0, 64, "nope")},
  };
  for (const auto& c : cases) EXPECT_EQ(send(host, c.opcode, c.body, kA1).status, 28u) << c.opcode;
}

TEST_F(FirewallRuleSets, JumpTargetsEmptyingAndDestroying) {
  EXPECT_EQ(send(host, 43, Body(128).name(0, 64, "rs1"), kA1).name(64, 64), "rs0");
  // No ruleset called rs9 is on the host: a jump target is stored as a name and need not exist.
  send(host, 42, Body(128).name(0, 64, "rs1").name(64, 64, "rs9"), kA1);
  EXPECT_EQ(send(host, 43, Body(128).name(0, 64, "rs1"), kA1).name(64, 64), "rs9");
  send(host, 44, Body(64).name(0, 64, "rs1"), kA1);
  EXPECT_EQ(send(host, 43, Body(128).name(0, 64, "rs1"), kA1).name(64, 64), "");

  // Opcode 6 removes the rules and keeps the ruleset, opcode 7 removes the ruleset itself. The
  // counts of 1 and then 0 below tell the two apart, so this order matters.
  EXPECT_EQ(send(host, 6, Body(72).name(0, 64, "rs1"), kA1).status, 0u);
  EXPECT_EQ(ruleCount("rs1", 0) + ruleCount("rs1", 1) + ruleCount("rs1", 2), 0u);
  EXPECT_EQ(send(host, 1, Body(4), kA1).word(0), 1u) << "an emptied ruleset stays";
  EXPECT_EQ(send(host, 7, Body(64).name(0, 64, "rs1"), kA1).status, 0u);
  EXPECT_EQ(send(host, 1, Body(4), kA1).word(0), 0u);
  // A ruleset is created first because the host has none left by now; without it the count of 0
  // after opcode 41 would prove nothing.
  send(host, 3, createBody("x", {}), kA1);
  send(host, 41, Body(4), kA1);
  EXPECT_EQ(send(host, 1, Body(4), kA1).word(0), 0u);
}

TEST_F(FirewallRuleSets, FaultsShapeTheAnswer) {
  using Sim::Fault;
  using Sim::FaultKind;
  // The answer's count becomes 40 while the body keeps its one slot of 64 bytes, the case in which
  // a client that trusts the count would read past the end.
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::Count, 40});
  const Answer many = send(host, 2, Body(12 + 64).word(0, 1), kA1);
  EXPECT_EQ(many.word(8), 40u) << "more than were asked for";
  EXPECT_EQ(many.body.size(), 12u + 64u) << "and never past the body";

  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::NoNul});
  const Answer full = send(host, 2, Body(12 + 64).word(0, 1), kA1);
  EXPECT_EQ(std::count(full.body.begin() + 12, full.body.end(), 0), 0) << "no NUL in the name";
  // The read is limited to the three letters of the name, since no NUL ends it in this answer.
  EXPECT_EQ(full.name(12, 3), "rs1");
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::NoNul});
  const Answer roots = send(host, 4, Body(132), kA1);
  EXPECT_EQ(std::count(roots.body.begin(), roots.body.begin() + 128, 0), 0);
}

TEST_F(FirewallRuleSets, FaultsCanWaitForAnOpcode) {
  std::string out;
  ASSERT_EQ(host.control({"fault", "--opcode", "8", "15", "cmdstatus", "28"}, out), 0) << out;
  ASSERT_EQ(host.control({"fault", "--opcode", "2", "15", "count", "7"}, out), 0) << out;
  ASSERT_EQ(host.control({"faults"}, out), 0);
  // Faults are listed in the order they were added, each with the uses it has left.
  EXPECT_EQ(out, "qrel 15 opcode 8 cmdstatus 28 x1\nqrel 15 opcode 2 count 7 x1\n");

  // Opcode 1 matches neither fault, so both must still be waiting after it.
  const Answer count = send(host, 1, Body(4), kA1);
  EXPECT_EQ(count.status, 0u);
  EXPECT_EQ(count.word(0), 1u) << "another opcode is not touched";
  const std::vector<uint8_t> rules = Body(72).name(0, 64, "rs1");
  EXPECT_EQ(send(host, 8, rules, kA1).status, 28u);
  EXPECT_EQ(send(host, 8, rules, kA1).status, 0u) << "used once";
  // The second fault has outlasted three commands with other opcodes.
  EXPECT_EQ(send(host, 2, Body(12 + 64).word(0, 1), kA1).word(8), 7u);

  // An opcode is refused with a request other than 15 and with another device, and 65536 is one
  // more than a 16-bit opcode can hold. The last command lacks the status value.
  const std::vector<std::vector<std::string>> refused = {
      {"fault", "--opcode", "8", "20", "cmdstatus", "1"},
      {"fault", "--device", "portsift", "--opcode", "8", "15", "errno", "5"},
      {"fault", "--opcode", "65536", "15", "errno", "5"},
      {"fault", "15", "cmdstatus"},
  };
  // Every command has at least three words, so the label args[2] exists for each.
  for (const auto& args : refused) EXPECT_NE(host.control(args, out), 0) << args[2];
}

}  // namespace
