// Ruleset configuration: loading, rule sides (local and composite
// containers), names shared between lists, the companion file and the views.
#include "config/QrelFWProtoBufRuleSet.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using ModelTest::Refusal;
using ModelTest::refusal;

// Turns a ruleset written as protobuf text into the wire bytes that the constructor takes. The
// partial form of serialising is used, so missing required fields are not checked at this step.
// Text that does not parse is recorded as a test failure with the text shown, but bytes are still
// returned and the test goes on.
std::string encode(const std::string& text) {
  tarn::RuleSet rset;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &rset)) << text;
  return rset.SerializePartialAsString();
}

// Opens the rulesets that load() builds. The id, name and generation come back in the expected
// print and dump texts, so a change here has to be carried over there.
const char* kHead = "action: REPLACE id: 'rs1' name: 'one' generationNumber: 12 ";
// Two IP sets and two MAC sets with one address each. Tests count on these numbers: two IP
// containers when nothing is added, and five containers in the print test once its tag is there.
const char* kContainers =
    "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 1 address: '10.0.0.1' } "
    "container { type: IPSET action: REPLACE id: 'c2' generationNumber: 1 address: '10.0.0.2' } "
    "container { type: MACSET action: REPLACE id: 'm1' generationNumber: 1 "
    "  address: '00:11:22:33:44:55' } "
    "container { type: MACSET action: REPLACE id: 'm2' generationNumber: 1 "
    "  address: '00:11:22:33:44:66' } ";

// The test's text comes after the fixed containers, so a container in it with the id 'c1' is the
// second definition of that id. The byte buffer is gone once load() returns, so the ruleset has to
// stand without it. A refused ruleset throws out of here, and the tests catch that through
// refusal().
std::unique_ptr<CQrelFWProtoBufRuleSet> load(const std::string& text) {
  std::string bytes = encode(std::string(kHead) + kContainers + text);
  return std::make_unique<CQrelFWProtoBufRuleSet>(bytes.data(),
                                                  static_cast<uint32_t>(bytes.size()));
}

// The side argument is the text inside fromAddress, so an empty one still gives a source side,
// just one without addresses. The rule id matters beyond the rule itself: names such as src5 and
// rsrc5 are built from it.
std::string rule(int id, const char* layer, const char* side) {
  return "rule { id: " + std::to_string(id) + " direction: IN action: PASS ruleLayer: " + layer +
         " fromAddress { " + side + " } } ";
}

// Type and payload text of the source record of the only rule of a layer.
std::string source(const CQrelFWProtoBufRuleSet& rs, bool layer2, size_t index = 0) {
  const PBRuleList_t& rules = layer2 ? rs.l2Rules() : rs.l3Rules();
  // An ASSERT would not compile here, because it returns without a value and this function returns
  // a string. The check only records the failure and the indexing below still runs.
  EXPECT_GT(rules.size(), index);
  const uint8_t* r = rules[index]->rule.raw;
  // The source record is read straight from the rule's bytes: a 16-bit little-endian type at
  // offset 12, then at offset 16 either a set name of up to 36 bytes or an address. A change of
  // the rule layout has to be followed here.
  uint16_t type = ByteOrder::LE::get16(r, 12);
  if (type == FW_ADDR_ADDRSET) return "set " + ByteOrder::LE::getText(r, 16, 36);
  return "type " + std::to_string(type);
}

// The rows show how a side's form is chosen. A lone container is named directly, and a lone
// address or prefix stays inline under its type number. Several inline addresses, or a range, are
// gathered into a local set, rsrc5 for rule 5. Two containers, or a container with an inline
// address, become the composite src5.
TEST(RuleSetSides, ContainersAndInlineAddressesGiveTheSideRecord) {
  const struct {
    const char* layer;
    const char* side;
    const char* expected;
  } table[] = {
      {"LAYER3", "addressIds: 'c1'", "set c1"},
      {"LAYER3", "addressIds: 'c1' addressIds: 'c2'", "set src5"},
      {"LAYER3", "addressIds: 'c1' ipAddress: '10.1.0.1'", "set src5"},
      {"LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'", "set rsrc5"},
      {"LAYER3", "ipAddress: '10.1.0.1'", "type 1"},
      {"LAYER3", "ipAddress: '10.1.0.0/16'", "type 5"},
      {"LAYER3", "ipAddress: '10.1.0.1-10.1.0.4'", "set rsrc5"},
      {"LAYER3", "", "type 0"},
      {"LAYER2", "addressIds: 'm1'", "set m1"},
      {"LAYER2", "addressIds: 'm1' macAddress: '00:00:00:00:00:01'", "set src5"},
      {"LAYER2", "macAddress: '00:00:00:00:00:01' macAddress: '00:00:00:00:00:02'", "set rsrc5"},
      {"LAYER2", "macAddress: '00:00:00:00:00:01'", "type 7"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.side);
    auto rs = load(rule(5, row.layer, row.side));
    // The layer is compared as a std::string, since comparing two const char pointers would
    // compare where the texts lie and not what they say.
    EXPECT_EQ(source(*rs, std::string(row.layer) == "LAYER2"), row.expected);
  }
}

// Rules 5 and 7 have the same source, yet get a composite each: the inline address goes into a
// local set named after the rule, so the member lists {c1, rsrc5} and {c1, rsrc7} differ.
TEST(RuleSetSides, LocalAndCompositeContainersAreRecorded) {
  auto rs = load(rule(5, "LAYER3", "addressIds: 'c1' ipAddress: '10.1.0.1'") +
                 rule(7, "LAYER3", "addressIds: 'c1' ipAddress: '10.1.0.1'") +
                 rule(8, "LAYER3", "addressIds: 'c2'"));
  // Only c2 is named directly by a rule. c1 is missing because it is reached through composites
  // alone, while the local sets are listed although they are composite members too.
  EXPECT_EQ(rs->usedIpContainers(), (PBStringSet_t{"c2", "rsrc5", "rsrc7"}));
  EXPECT_EQ(rs->compositeIds(), (PBStringSet_t{"src5", "src7"}));
  const PBCompositeContainer_t& c5 = *rs->composites().at("src5");
  EXPECT_EQ(c5.members, (PBStringSet_t{"c1", "rsrc5"}));
  // The members are joined in set order with nothing between them: c1 and rsrc5 give c1rsrc5.
  EXPECT_EQ(c5.setString, "c1rsrc5");
  EXPECT_EQ(c5.compId, "src5");
  EXPECT_TRUE(rs->ipContainers().count("rsrc5"));
  // Only the inline address is in the local set. The address of c1 is not copied into it.
  EXPECT_EQ(rs->ipContainers().at("rsrc5")->size(), 1u);
}

// Rule 7 names the two containers in the other order and still matches rule 5, so the order of
// members does not count. Only src5 is listed in compositeIds, and the later rules are noted as
// its referrers.
TEST(RuleSetSides, EqualCompositesShareTheFirstOnesKernelSet) {
  auto rs = load(rule(5, "LAYER3", "addressIds: 'c1' addressIds: 'c2'") +
                 rule(7, "LAYER3", "addressIds: 'c2' addressIds: 'c1'") +
                 rule(9, "LAYER3", "addressIds: 'c1' addressIds: 'c2'"));
  EXPECT_EQ(rs->compositeIds(), PBStringSet_t{"src5"});
  EXPECT_EQ(rs->composites().at("src5")->referrers, (PBStringSet_t{"src7", "src9"}));
  // A sharing composite keeps an entry under its own name, and compId says which set stands for
  // it. The rule record must carry that shared name, as the next two checks show, and not src7 or
  // src9.
  EXPECT_EQ(rs->composites().at("src9")->compId, "src5");
  EXPECT_EQ(source(*rs, false, 1), "set src5");
  EXPECT_EQ(source(*rs, false, 2), "set src5");
}

// The logged cause of a refused ruleset.
std::string refusedBecause(const std::string& rules) {
  // The capture has to be in place before load() runs, as the cause is only logged. The exception
  // has the same code and text for the refusals tested through here, so the log line is what tells
  // them apart.
  ModelTest::LogCapture log;
  Refusal r = refusal([&] { load(rules); });
  EXPECT_EQ(r, (Refusal{16, "bad ruleset config data"}));
  for (const std::string& line : log.lines())
    if (line.rfind("[ERROR] ", 0) == 0) return line;
  // An empty result means that no error line was logged. It equals none of the expected causes, so
  // the caller's comparison fails.
  return "";
}

// The stage named in the log depends on the side. Sides that need a container or a local set fail
// while the ruleset is prepared, but a single inline address of the wrong kind gets past that and
// fails when the rule is converted. Container names are looked up among the sets of the rule's
// layer, which is why the IP set c1 is unknown to a layer-2 rule.
TEST(RuleSetSides, InconsistentSidesAndUnknownNamesAreRefused) {
  const struct {
    std::string rules;
    const char* cause;
  } table[] = {
      {rule(5, "LAYER2", "addressIds: 'm1' ipAddress: '10.0.0.1'"),
       "[ERROR] prepare ruleset error 5: consistency check failed at 462\n"},
      {rule(5, "LAYER3", "macAddress: '00:00:00:00:00:01' macAddress: '00:00:00:00:00:02'"),
       "[ERROR] prepare ruleset error 5: consistency check failed at 481\n"},
      {rule(5, "LAYER2", "ipAddress: '10.0.0.1'"),
       "[ERROR] convert rule error 5: consistency check failed at 1043\n"},
      {rule(5, "LAYER3", "macAddress: '00:00:00:00:00:01'"),
       "[ERROR] convert rule error 5: consistency check failed at 1060\n"},
      {rule(5, "LAYER3", "addressIds: 'nowhere'"),
       "[ERROR] prepare ruleset error 16: Container nowhere is used but not defined!\n"},
      {rule(5, "LAYER2", "addressIds: 'c1'"),
       "[ERROR] prepare ruleset error 16: Container c1 is used but not defined!\n"},
      {rule(5, "LAYER3", "ipAddress: '10.0.0.1' ipAddress: 'ten'"),
       "[ERROR] prepare ruleset error 33: ten\n"},
      // A container of a kind rulesets do not take is passed over, so a rule
      // naming it names nothing.
      {"container { type: PORTSET action: REPLACE id: 'ports' generationNumber: 1 } " +
           rule(5, "LAYER3", "addressIds: 'ports'"),
       "[ERROR] prepare ruleset error 16: Container ports is used but not defined!\n"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.rules);
    // The whole line is compared, including the numbers after "failed at", so these rows must be
    // updated whenever those numbers change.
    EXPECT_EQ(refusedBecause(row.rules), row.cause);
  }
}

// A name stands for one address list: a rule id used twice, or a message
// container named like a local or composite container, may reuse the name
// only for the same addresses.
TEST(RuleSetSides, OneNameNeverStandsForTwoAddressLists) {
  // Used as a printf format by the lambda below, so it must keep exactly one %s, for the
  // container's name.
  const std::string twice =
      "[ERROR] prepare ruleset error 16: container %s is defined twice "
      "with other addresses\n";
  auto cause = [&](const char* name) {
    char line[160];
    std::snprintf(line, sizeof line, twice.c_str(), name);
    return std::string(line);
  };
  EXPECT_EQ(refusedBecause(rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'") +
                           rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.3'")),
            cause("rsrc5"));
  // The same clash for a composite: src5 would stand for {c1, c2} and then for {c1, rsrc5}.
  EXPECT_EQ(refusedBecause(rule(5, "LAYER3", "addressIds: 'c1' addressIds: 'c2'") +
                           rule(5, "LAYER3", "addressIds: 'c1' ipAddress: '10.1.0.1'")),
            cause("src5"));
  // Here the name is held by a container of the message itself, and the rule's local set of other
  // addresses runs into it.
  EXPECT_EQ(
      refusedBecause("container { type: IPSET action: REPLACE id: 'rsrc5' generationNumber: 1 "
                     "address: '10.9.9.9' } " +
                     rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'")),
      cause("rsrc5"));
  // As above, but the message container takes the name that the rule's composite needs.
  EXPECT_EQ(refusedBecause("container { type: IPSET action: REPLACE id: 'src5' generationNumber: "
                           "1 address: '10.9.9.9' } " +
                           rule(5, "LAYER3", "addressIds: 'c1' addressIds: 'c2'")),
            cause("src5"));

  // The same addresses, in another order and with repeats, share the name.
  auto same = load(rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'") +
                   rule(5, "LAYER3",
                        "ipAddress: '10.1.0.2' ipAddress: '10.1.0.1' "
                        "ipAddress: '10.1.0.2'") +
                   "container { type: IPSET action: REPLACE id: 'src6' generationNumber: 1 "
                   "address: '10.0.0.2' address: '10.0.0.1' } " +
                   rule(6, "LAYER3", "addressIds: 'c1' addressIds: 'c2'"));
  // Rules with the same id are both kept, so two with the id 5 and one with the id 6 make three.
  // The container src6 lists the addresses of c1 and c2 themselves, which shows that a composite
  // is compared with it by addresses and not by member names.
  EXPECT_EQ(same->l3Rules().size(), 3u);
  // The second rule gives its addresses in reverse and one of them twice, yet points to the set
  // made for the first.
  EXPECT_EQ(source(*same, false, 1), "set rsrc5");
}

// One id names one kernel set, which an IP and a MAC container under the
// same id would both be: such a ruleset is refused, naming the id and both
// types.  Tags and host sets select vNICs and hosts in maps of their own,
// and may share an id with anything.
TEST(RuleSetSides, OneIdNamesOneContainer) {
  // Without an address the container is empty. Some rows below use that to show that a clash of
  // types is found even when one side has no addresses.
  auto container = [](const char* type, const char* id, const char* address = nullptr) {
    std::string text = std::string("container { type: ") + type + " action: REPLACE id: '" + id +
                       "' generationNumber: 1 ";
    if (address) text += std::string("address: '") + address + "' ";
    return text + "} ";
  };
  // The type held is the one met first. The fixed containers come before those of the row, and in
  // these rows message containers come before the sets made for rules, so swapping the two words
  // would break the match.
  auto cause = [](const char* id, const char* held, const char* other) {
    return std::string("[ERROR] prepare ruleset error 16: container ") + id +
           " is defined twice with other types: " + held + " and " + other + "\n";
  };
  // Some rows have a rule using the id and others have none, because the refusal must not depend
  // on use. The row with a tag checks that the types named are those of the two address sets and
  // not the tag's.
  const struct {
    const char* what;
    std::string rules;
    std::string cause;
  } table[] = {
      {"an IP and a MAC set, named by a layer-3 and a layer-2 rule",
       container("IPSET", "x", "10.0.0.1") + container("MACSET", "x", "00:00:00:00:00:01") +
           rule(5, "LAYER3", "addressIds: 'x'") + rule(6, "LAYER2", "addressIds: 'x'"),
       cause("x", "ip", "mac")},
      {"a MAC set under an IP set's id, named by no rule", container("MACSET", "c1"),
       cause("c1", "ip", "mac")},
      {"an IP set under a MAC set's id, beside a tag of that id",
       container("VNICSET", "m1") + container("IPSET", "m1"), cause("m1", "mac", "ip")},
      {"a MAC set named like a layer-3 rule's local set",
       container("MACSET", "rsrc5", "00:00:00:00:00:01") +
           rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'"),
       cause("rsrc5", "mac", "ip")},
      {"an IP set named like a layer-2 rule's composite",
       container("IPSET", "src5", "10.0.0.1") +
           rule(5, "LAYER2", "addressIds: 'm1' addressIds: 'm2'"),
       cause("src5", "ip", "mac")},
      {"one rule id's local sets of both layers",
       rule(5, "LAYER3", "ipAddress: '10.1.0.1' ipAddress: '10.1.0.2'") +
           rule(5, "LAYER2", "macAddress: '00:00:00:00:00:01' macAddress: '00:00:00:00:00:02'"),
       cause("rsrc5", "ip", "mac")},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(refusedBecause(row.rules), row.cause);
  }
  // The same type twice keeps the last, as before.
  auto rs = load(container("IPSET", "c1", "10.9.9.9") + rule(5, "LAYER3", "addressIds: 'c1'"));
  // Both definitions of c1 have one address, so a size of 1 shows that the second replaced the
  // first. Merged lists would give 2.
  EXPECT_EQ(rs->ipContainers().at("c1")->size(), 1u);
  EXPECT_EQ(rs->macContainers().count("c1"), 0u);

  // A tag and a host set beside address containers, and beside each other.
  const std::string vnic = "00112233-4455-6677-8899-aabbccddeeff.001";
  // Each id is now shared across kinds: c1 is an IP set and a tag, m1 a MAC set and a host set,
  // and t a tag and a host set. The rules must still find the address sets under c1 and m1.
  rs = load(container("VNICSET", "c1", vnic.c_str()) + container("HOSTSET", "m1", "host-a") +
            container("VNICSET", "t", vnic.c_str()) + container("HOSTSET", "t", "host-a") +
            rule(5, "LAYER3", "addressIds: 'c1'") + rule(6, "LAYER2", "addressIds: 'm1'"));
  EXPECT_TRUE(rs->hasTag("c1") && rs->hasTag("t"));
  EXPECT_TRUE(rs->hasHostSet("m1") && rs->hasHostSet("t"));
  EXPECT_EQ(source(*rs, false), "set c1");
  EXPECT_EQ(source(*rs, true), "set m1");
  EXPECT_EQ(rs->usedIpContainers(), (PBStringSet_t{"c1"}));
  EXPECT_EQ(rs->usedMacContainers(), (PBStringSet_t{"m1"}));
}

// The 43-character id becomes 35 characters: the prefix and the hyphens go, leaving 32 hex digits,
// and .001 ends up as i01. The short form fits the 36 bytes that source() reads for a set name.
// Container and rule must be shortened the same way, or the rule would name a container that is
// not there.
TEST(RuleSetSides, LongIdsAreShortenedAlikeInContainersAndRules) {
  const std::string longId = "ip-00112233-4455-6677-8899-aabbccddeeff.001";
  const std::string shortId = "00112233445566778899aabbccddeeffi01";
  auto rs = load("container { type: IPSET action: REPLACE id: '" + longId +
                 "' generationNumber: 1 address: '10.7.0.1' } " +
                 rule(5, "LAYER3", ("addressIds: '" + longId + "'").c_str()) +
                 rule(6, "LAYER3", ("addressIds: '" + longId + "' addressIds: 'c1'").c_str()));
  EXPECT_TRUE(rs->ipContainers().count(shortId));
  EXPECT_EQ(source(*rs, false, 0), "set " + shortId);
  EXPECT_EQ(rs->composites().at("src6")->members, (PBStringSet_t{"c1", shortId}));

  // One letter in front takes the id out of the form that can be shortened, and the ruleset is
  // refused.
  EXPECT_EQ(refusal([&] {
              load("container { type: IPSET action: REPLACE id: 'x" + longId +
                   "' generationNumber: 1 } ");
            }),
            (Refusal{16, "bad ruleset config data"}));
}

// Two texts are told apart: "invalid ruleset config data" for bytes that do not parse, and "bad
// ruleset config data" for a message that parses but is not accepted.
TEST(RuleSetLoad, MessagesThatDoNotParseOrAreRefused) {
  // Each byte has the varint continuation bit set, so the first tag does not end within the four
  // bytes. The length is passed as 4 to leave out the literal's closing zero.
  const char garbage[] = "\xff\xff\xff\xff";
  EXPECT_EQ(refusal([&] { CQrelFWProtoBufRuleSet rs(garbage, 4); }),
            (Refusal{16, "invalid ruleset config data"}));
  ModelTest::LogCapture log;
  std::string update = encode("action: UPDATE id: 'x' name: 'n' generationNumber: 1");
  EXPECT_EQ(refusal([&] {
              CQrelFWProtoBufRuleSet rs(update.data(), static_cast<uint32_t>(update.size()));
            }),
            (Refusal{16, "bad ruleset config data"}));
  // The action is logged by its enum number, which is 9 for UPDATE.
  EXPECT_EQ(log.lines().back(), "[ERROR] invalid ruleset action: 9\n");
  // The limit is tested from both sides: an id of 64 characters is refused and one of 63 is taken
  // and comes back whole. The header is written out because kHead already sets an id.
  std::string id64 =
      encode("action: REPLACE name: 'n' generationNumber: 1 id: '" + std::string(64, 'i') + "'");
  EXPECT_EQ(
      refusal([&] { CQrelFWProtoBufRuleSet rs(id64.data(), static_cast<uint32_t>(id64.size())); }),
      (Refusal{16, "bad ruleset config data"}));
  std::string id63 =
      encode("action: REPLACE name: 'n' generationNumber: 7 id: '" + std::string(63, 'i') + "'");
  CQrelFWProtoBufRuleSet rs(id63.data(), static_cast<uint32_t>(id63.size()));
  PBContext_t ctx{};
  rs.getContext(&ctx);
  EXPECT_EQ(std::string(ctx.id), std::string(63, 'i'));
  EXPECT_EQ(ctx.generationNumber, 7u);
  EXPECT_EQ(ctx.cfgType, QREL_CFG_RULESET);
  EXPECT_EQ(ctx.flag, 1u);
}

TEST(RuleSetLoad, AMessageThatDoesNotParseWholeLogsNothingOfItsRules) {
  // The first rule carries TCP flags because handling them logs a warning. That makes it a marker
  // for whether any rule has been handled.
  const std::string warned = encode(std::string(kHead) + kContainers +
                                    "rule { id: 1 direction: IN action: PASS ruleLayer: LAYER3 "
                                    "  protocol { protocolNumber: 6 tcpFlags: 2 } } " +
                                    rule(2, "LAYER3", "addressIds: 'c1'"));
  {
    // This half proves that the marker works: the intact message does log the warning. Without it,
    // the empty log at the end would prove nothing.
    ModelTest::LogCapture log;
    CQrelFWProtoBufRuleSet rs(warned.data(), static_cast<uint32_t>(warned.size()));
    EXPECT_EQ(log.lines().front(), "[WARN] TCP flag is ignored for now\n");
  }
  // A last rule with nothing but its id.
  const std::string broken = warned + "\x2a\x02\x08\x03";
  ModelTest::LogCapture log;
  EXPECT_EQ(refusal([&] {
              CQrelFWProtoBufRuleSet rs(broken.data(), static_cast<uint32_t>(broken.size()));
            }),
            (Refusal{16, "invalid ruleset config data"}));
  // The warning of the first rule is absent, so no rule was handled before the whole message had
  // parsed.
  EXPECT_TRUE(log.lines().empty());
}

// An unsupported kind does not refuse the ruleset: the two fixed IP sets are there and the kind is
// logged by its enum number, here 3.
TEST(RuleSetLoad, ContainersOfOtherKindsArePassedOverWithAWarning) {
  ModelTest::LogCapture log;
  auto rs = load("container { type: VMSET action: REPLACE id: 'vms' generationNumber: 1 } ");
  EXPECT_EQ(rs->ipContainers().size(), 2u);
  EXPECT_NE(std::find(log.lines().begin(), log.lines().end(),
                      "[WARN] Ignore unsupported container type: 3\n"),
            log.lines().end());
}

// The index counts over the whole message, not within the layer. Rule 3 is the second layer-3 rule
// but the third in the message, so its index is 2, and the layer-2 rule between them has 1.
TEST(RuleSetLoad, RulesKeepTheirMessageIndexPerLayer) {
  auto rs = load(rule(1, "LAYER3", "") + rule(2, "LAYER2", "") + rule(3, "LAYER3", ""));
  ASSERT_EQ(rs->l3Rules().size(), 2u);
  ASSERT_EQ(rs->l2Rules().size(), 1u);
  EXPECT_EQ(rs->l3Rules()[1]->index, 2u);
  EXPECT_EQ(rs->l2Rules()[0]->index, 1u);
  EXPECT_EQ(rs->l2Rules()[0]->rule.raw[236] & 0x10, 0);
}

// The printf-like callback given to print() and dump(). The context pointer must be a std::string,
// to which each piece is added. One call adds at most 1023 characters, while the return value is
// the full length that vsnprintf reports.
int collect(void* ctx, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += buf;
  return n;
}

// Gives each test a directory of its own for a ruleset file and its companion, and removes it with
// all its contents afterwards.
class RuleSetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests apart when several processes run them at the
    // same time.
    dir = std::filesystem::temp_directory_path() /
          ("ruleset_test_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    // Binary mode keeps the serialised bytes unchanged. The stream is a temporary, closed at the
    // end of the statement, so the file is complete before its path is returned. Writing the same
    // name again replaces the contents.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(RuleSetFiles, TheCompanionReplacesContainersAndThePrintShowsThem) {
  std::string path = write(
      "rs.dat", encode(std::string(kHead) + kContainers + rule(5, "LAYER3", "addressIds: 'c1'")));
  tarn::ContainerSet update;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "action: REPLACE id: 'UpdatedAddrSets' "
      "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
      "  address: '10.9.0.2' address: '10.9.0.1' } "
      "container { type: IPSET action: REPLACE id: 'c9' generationNumber: 2 address: '10.9.0.9' }",
      &update));
  // The companion is found by its name, the ruleset's path with _update added. It must be on disk
  // before the ruleset is constructed, because the constructor reads it.
  write("rs.dat_update", update.SerializeAsString());
  CQrelFWProtoBufRuleSet rs(path.c_str());
  // c1 is replaced, c2 stays and c9 is added, which makes three.
  EXPECT_EQ(rs.ipContainers().size(), 3u);
  std::string out;
  EXPECT_EQ(rs.print(collect, &out), 0u);
  // The replaced set prints its new addresses in ascending order, although the companion lists
  // them the other way round. The generation remains 1, as in the ruleset message, and not the
  // companion's 2.
  EXPECT_NE(out.find("ip container c1 {\n  Action Type: replace\n  Generation : 1\n"
                     "  Address    :ip 10.9.0.1, ip 10.9.0.2\n}\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ip container c2 {\n  Action Type: replace\n  Generation : 1\n"
                     "  Address    : 10.0.0.2\n}\n"),
            std::string::npos)
      << out;
  std::string dump;
  rs.dump(collect, &dump);
  // A replaced container counts as new just as an added one does, so both c1 and c9 are listed.
  EXPECT_NE(dump.find("New IP Container Count: 2\nnew ip containers {\n    c1, c9}\n"),
            std::string::npos)
      << dump;
}

// A companion container that would change an address container's type, as
// an earlier build could save, is left out with its cause; the companion's
// other containers are still taken.
TEST_F(RuleSetFiles, ACompanionContainerChangingATypeIsLeftOutAlone) {
  // The ruleset file is written once. Each case below only overwrites the companion and loads the
  // pair again.
  std::string path = write(
      "rs.dat", encode(std::string(kHead) + kContainers + rule(5, "LAYER3", "addressIds: 'c1'")));
  // This valid update is part of each case. Finding its address afterwards shows that a rejected
  // container does not stop the others.
  const char* c2 =
      "container { type: IPSET action: REPLACE id: 'c2' generationNumber: 2 address: '10.9.0.2' } ";
  const std::string tag =
      "container { type: VNICSET action: REPLACE id: 'c1' generationNumber: 2 "
      "  address: '00112233-4455-6677-8899-aabbccddeeff.001' } ";
  // The set of IP names tells which definition won. In the second case n stays an IP set, since
  // the IP definition came first and only the MAC one is dropped. In the third the tag c1 is taken
  // although the MAC set c1 is not.
  const struct {
    const char* what;
    std::string containers;
    const char* cause;
    PBStringSet_t ips;
    bool tagged;
  } cases[] = {
      {"an IP set updated as a MAC set",
       std::string(c2) + "container { type: MACSET action: REPLACE id: 'c1' generationNumber: 2 "
                         "  address: '00:11:22:33:44:99' } "
                         "container { type: IPSET action: REPLACE id: 'c9' generationNumber: 2 "
                         "  address: '10.9.0.9' }",
       "container c1 is defined twice with other types: ip and mac",
       {"c1", "c2", "c9"},
       false},
      {"a new id given two types",
       std::string(c2) + "container { type: IPSET action: REPLACE id: 'n' generationNumber: 2 "
                         "  address: '10.9.0.2' } "
                         "container { type: MACSET action: REPLACE id: 'n' generationNumber: 2 }",
       "container n is defined twice with other types: ip and mac",
       {"c1", "c2", "n"},
       false},
      {"a MAC set under an IP set's id, beside a tag of that id",
       "container { type: MACSET action: REPLACE id: 'c1' generationNumber: 2 } " + tag + c2,
       "container c1 is defined twice with other types: ip and mac",
       {"c1", "c2"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tarn::ContainerSet update;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        "action: REPLACE id: 'UpdatedAddrSets' " + c.containers, &update));
    write("rs.dat_update", update.SerializeAsString());
    ModelTest::LogCapture log;
    CQrelFWProtoBufRuleSet rs(path.c_str());
    const std::string line =
        std::string("[ERROR] failed to load updated containers 16: ") + c.cause + "\n";
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), line), log.lines().end());
    PBStringSet_t ips;
    for (const auto& [name, set] : rs.ipContainers()) ips.insert(name);
    EXPECT_EQ(ips, c.ips);
    // Still just m1 and m2, so the rejected MAC set was not added beside the IP set.
    EXPECT_EQ(rs.macContainers().size(), 2u);
    EXPECT_EQ(ByteOrder::BE::get32(rs.ipContainers().at("c1")->begin()->raw, 4), 0x0A000001u);
    EXPECT_EQ(ByteOrder::BE::get32(rs.ipContainers().at("c2")->begin()->raw, 4), 0x0A090002u);
    EXPECT_EQ(rs.hasTag("c1"), c.tagged);
  }
}

TEST_F(RuleSetFiles, ABrokenOrMissingCompanionOnlyLogs) {
  std::string path = write("rs.dat", encode(std::string(kHead) + kContainers));
  {
    // No companion has been written yet, and the ruleset loads with its own two IP sets.
    ModelTest::LogCapture log;
    CQrelFWProtoBufRuleSet rs(path.c_str());
    EXPECT_EQ(rs.ipContainers().size(), 2u);
  }
  // Two bytes that both ask for a further one, so the companion cannot be parsed. The constructor
  // must still not throw.
  write("rs.dat_update", "\xff\xff");
  ModelTest::LogCapture log;
  CQrelFWProtoBufRuleSet rs(path.c_str());
  bool logged = false;
  // Only the start of the line is compared, so the test does not depend on the wording of the
  // cause.
  for (const std::string& line : log.lines())
    logged |= line.rfind("[ERROR] failed to load updated containers 16: ", 0) == 0;
  EXPECT_TRUE(logged);
}

// A layer-2 cache that remembers the MAC sets it was built over.
struct SeenByCache {
  static inline int builds = 0;
  static inline size_t m1Members = 0;
};

class RecordingCache : public IQrelFWRuleSetCache {
 public:
  bool addRules(const std::vector<std::unique_ptr<PBRule_t>>&,
                const std::map<std::string, std::unique_ptr<PBAddrSet_t>>& containers,
                const std::map<std::string, std::unique_ptr<PBCompositeContainer_t>>&) override {
    ++SeenByCache::builds;
    // Overwritten by each build, so it tells the size seen by the last one. at() throws when there
    // is no m1, so this cache suits only rulesets that have that container.
    SeenByCache::m1Members = containers.at("m1")->size();
    return true;
  }
};

// The ruleset calls this to get a cache for a layer. The value 1 asks for the layer-2 one, as the
// test's l2Optimized() and l3Optimized() checks show. For any other value the null result leaves
// that layer without a cache.
std::unique_ptr<IQrelFWRuleSetCache> recordingCaches(int layer) {
  if (layer != 1) return nullptr;
  return std::make_unique<RecordingCache>();
}

TEST_F(RuleSetFiles, CachesAreBuiltAgainOverTheCompanionsSets) {
  std::string path = write(
      "rs.dat", encode(std::string(kHead) + kContainers + rule(5, "LAYER2", "addressIds: 'm1'")));
  // The factory is shared by all rulesets, so the previous one is kept and put back later. It must
  // be set before a ruleset is constructed, because the caches are built during construction.
  RuleSetCacheFactory previous = SetRuleSetCacheFactory(recordingCaches);
  SeenByCache::builds = 0;
  {
    CQrelFWProtoBufRuleSet rs(path.c_str());
    EXPECT_TRUE(rs.l2Optimized());
    EXPECT_FALSE(rs.l3Optimized());
    // Without a companion there is one build. This is the baseline for the count of two below.
    EXPECT_EQ(SeenByCache::builds, 1);
  }
  tarn::ContainerSet update;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "action: REPLACE id: 'UpdatedAddrSets' "
      "container { type: MACSET action: REPLACE id: 'm1' generationNumber: 2 "
      "  address: '00:11:22:33:44:55' address: '00:11:22:33:44:77' }",
      &update));
  write("rs.dat_update", update.SerializeAsString());
  SeenByCache::builds = 0;
  CQrelFWProtoBufRuleSet rs(path.c_str());
  SetRuleSetCacheFactory(previous);
  EXPECT_TRUE(rs.l2Optimized());
  // One build over the message's own sets and another after the companion was taken. The last one
  // saw two addresses in m1, where the message has only one, so the cache does not work on
  // outdated sets.
  EXPECT_EQ(SeenByCache::builds, 2);
  EXPECT_EQ(SeenByCache::m1Members, 2u);
}

TEST(RuleSetPrint, MessageLayoutWithItsQuirks) {
  auto rs = load(
      "rule { id: 3 direction: OUT action: SNAT actionTarget: 'ip 10.1.1.1' ruleLayer: LAYER3 "
      "  pos: 4 default: true log: false "
      "  protocol { protocolNumber: 6 notProtocol: false srcPorts: '80' srcPorts: '443' "
      "    dstPorts: '22' notDstPorts: true protocolName: 'FTP' algFlags: 1 tcpFlags: 2 } "
      "  fromAddress { negate: true addressIds: 'c1' ipAddress: '10.2.0.1' } "
      "  toAddress { } appliedOn: 'tags' vnic: '00112233-4455-6677-8899-aabbccddeeff.000' } "
      "container { type: VNICSET action: REPLACE id: 'tags' generationNumber: 3 } ");
  std::string out;
  rs->print(collect, &out);
  const char* expected =
      "##################################################\n"
      "#             ruleset message dump               #\n"
      "##################################################\n"
      "ActionType      : replace\n"
      "Id              : rs1\n"
      "Name            : one\n"
      "Generation      : 12\n"
      "Rule Count      : 1\n"
      "layer3 rule 3 {\n"
      "  Position  : 4\n"
      "  Default   : true\n"
      "  Direction : out\n"
      "  Protocol  : not 6\n"
      "  {\n"
      "    SRC ports : 80 443\n"
      "    DST ports : not 22\n"
      "    Name      : FTP\n"
      "    ALG Flags : 0x1\n"
      "    TCP Flags : 0x2\n"
      "  }\n"
      "  NOT From  : c1 10.2.0.1\n"
      "  To        :\n"
      "  Action    : snat ip 10.1.1.1\n"
      "  Options   : default log\n"
      "  Tag/Host  : tags\n"
      "  vNic      : 00112233-4455-6677-8899-aabbccddeeff.000\n"
      "}\n"
      "0 pending ip containers and 0 pending mac containers\n"
      "Container Count: 5\n";
  // Only the beginning is compared in full. The containers that follow are searched for one by
  // one, so the test does not depend on their order.
  EXPECT_EQ(out.substr(0, std::strlen(expected)), expected);
  EXPECT_NE(out.find("mac container m1 {\n  Action Type: replace\n  Generation : 1\n"
                     "  Address    : 00:11:22:33:44:55\n}\n"),
            std::string::npos);
  EXPECT_NE(out.find("vnic container tags {\n  Action Type: replace\n  Generation : 3\n"
                     "  Address    :\n}\n"),
            std::string::npos);
}

// Rule 7 has the same members as rule 5, so only src5 is counted as a composite. The entry of src7
// remains in the dump with src5 as its comp id, and src5 names src7 as a referrer.
TEST(RuleSetPrint, DumpShowsSharedCompositesAndRules) {
  auto rs = load(rule(5, "LAYER3", "addressIds: 'c1' addressIds: 'c2'") +
                 rule(7, "LAYER3", "addressIds: 'c1' addressIds: 'c2'"));
  std::string out;
  EXPECT_EQ(rs->dump(collect, &out), 0u);
  EXPECT_NE(out.find("Composite Container Count: 1\ncomposite containers {\n    src5}\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("composite container src7 {\n  layer3 rule 7, id src7, comp id src5\n"
                     "  include containers {c1, c2}\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("composite container src5 {\n  layer3 rule 5, id src5, comp id src5\n"
                     "  referred by rule {src7}\n"),
            std::string::npos)
      << out;
  // Only the heading of the rule list is checked, not the text of the rules after it.
  EXPECT_NE(out.find("Layer3 Rule Count: 2\nLayer3 Ruleset rs1 {\n    "), std::string::npos) << out;
}

}  // namespace
}  // namespace QrelFirewall
