// A rule's composite ("src1") and local ("rsrc1") sets are kernel sets of
// their own, whatever the ruleset's containers are named: a container of
// such a name never stands for the rule's set, on any road (the ruleset
// file, an update, the "_update" companion), and the kernel after each
// step holds what a restart from the files saved then gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/LogCapture.h"
#include "RuleSetOnHost.h"

namespace QrelFirewall {
namespace {

using namespace RuleSetOnHost;

// Writes one container in protobuf text format. The trailing space lets the pieces be joined with
// + in any order, and an empty address list gives a container without addresses.
std::string container(const char* type, const std::string& id,
                      const std::vector<std::string>& addresses, const char* action = "REPLACE") {
  std::string text = std::string("container { type: ") + type + " action: " + action + " id: '" +
                     id + "' generationNumber: 1 ";
  for (const std::string& a : addresses) text += "address: '" + a + "' ";
  return text + "} ";
}
std::string ip(const std::string& id, const std::vector<std::string>& addresses,
               const char* action = "REPLACE") {
  return container("IPSET", id, addresses, action);
}
std::string mac(const std::string& id, const std::vector<std::string>& addresses) {
  return container("MACSET", id, addresses);
}
// The side is the field name, fromAddress or toAddress, and the addresses are raw text inside it.
// That lets one side mix container ids with inline addresses, as rule 4 in the table does.
std::string rule(int id, const char* layer, const char* side, const std::string& addresses) {
  return "rule { id: " + std::to_string(id) + " direction: IN action: PASS ruleLayer: " + layer +
         " " + side + " { " + addresses + " } } ";
}
std::string from(int id, const std::string& addresses, const char* layer = "LAYER3") {
  return rule(id, layer, "fromAddress", addresses);
}

// Every row starts from these: two IP containers and two MAC containers, so that composites can be
// built at both layers.
const std::string kMembers = ip("a", {"10.0.0.1"}) + ip("b", {"10.0.0.2"}) +
                             mac("m", {"00:00:00:00:00:01"}) + mac("n", {"00:00:00:00:00:02"});
// Two container ids on one side make a composite, named src1 after the side and the rule id. Rule
// 3 names a single container and so matches by that container's own set.
const std::string kAandB = from(1, "addressIds: 'a' addressIds: 'b'");
// Layer-2 rules end up in the ruleset "rs_L2", which is why their expected lines start
// differently.
const std::string kMandN = from(5, "addressIds: 'm' addressIds: 'n'", "LAYER2");
// Two inline addresses give the rule a local set, rsrc2, which belongs to no container.
const std::string kInline = from(2, "ipAddress: '10.0.0.5' ipAddress: '10.0.0.6'");
// Containers named like rule 1's composite and rule 2's local set, holding
// what those sets hold, and rules naming them: an earlier build loaded such
// a file, with one kernel set for both.
const std::string kSrc1 = ip("src1", {"10.0.0.2", "10.0.0.1"}) + from(3, "addressIds: 'src1'");
// The addresses are in the reverse order of rule 2's, and the file still loads: a container of the
// same name is compared by content, not by order.
const std::string kRsrc2 = ip("rsrc2", {"10.0.0.6", "10.0.0.5"}) + from(8, "addressIds: 'rsrc2'");

// Used as a printf format, so it must keep exactly one %s.
const char* kTwice = "container %s is defined twice with other addresses";

std::string twice(const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, kTwice, name);
  return text;
}

// Rows that expect success give only the containers; a refused update states its status.
struct Update {
  std::string containers;
  FWStatus_t status = FW_STATUS_OK;
};

// The updates run in order on one daemon, and matches describes the kernel after the last of them.
// A row whose file is refused has no updates and an empty matches, since no ruleset was ever
// evaluated.
struct Row {
  const char* what;
  std::string ruleset;
  std::string companion;  // the "_update" file beside it, when not empty
  FWStatus_t loaded;
  std::vector<Update> updates;
  std::string matches;  // what the rules then match
  // An empty text means that the log is not checked for this row, not that it must be empty.
  std::string logged;   // a line the log holds
};

// The suffix appears because a container already holds the name src1. Without such a container the
// composite is sent as plain src1.
const std::string kComposite1 = "rs 1 from src1.1 { ip 10.0.0.1 ip 10.0.0.2 } to any\n";
// Rule 3 names the container itself, so its set keeps the container's name and follows the
// container's updates, while rule 1's composite does not.
const std::string kContainer3 = "rs 3 from src1 { ip 10.0.0.1 ip 10.0.0.2 } to any\n";
const std::string kLocal2 = "rs 2 from rsrc2.1 { ip 10.0.0.5 ip 10.0.0.6 } to any\n";

const Row kRows[] = {
    // Rule 1's composite beside a container of its name.
    {"a container named like a composite, holding its members' addresses",
     kMembers + kAandB + kSrc1,
     "",
     FW_STATUS_OK,
     {},
     kComposite1 + kContainer3,
     "[WARN] container src1 is named like a rule's composite set, which is sent as src1.1\n"},
    {"a member of the composite updated",
     kMembers + kAandB + kSrc1,
     "",
     FW_STATUS_OK,
     {{ip("a", {"10.8.8.8"})}},
     "rs 1 from src1.1 { ip 10.8.8.8 ip 10.0.0.2 } to any\n" + kContainer3,
     ""},
    {"the container named like the composite updated",
     kMembers + kAandB + kSrc1,
     "",
     FW_STATUS_OK,
     {{ip("src1", {"10.8.8.8"}, "UPDATE")}},
     kComposite1 + "rs 3 from src1 { ip 10.8.8.8 } to any\n",
     ""},
    {"the container named like the composite deleted, then sent again",
     kMembers + kAandB + kSrc1,
     "",
     FW_STATUS_OK,
     {{ip("src1", {"10.0.0.1"}, "DELETE")}, {ip("src1", {"10.9.9.9"})}},
     kComposite1 + "rs 3 from src1 { ip 10.9.9.9 } to any\n",
     ""},
    {"a companion holding the container named like the composite, as saved after its update",
     kMembers + kAandB + kSrc1,
     ip("src1", {"10.8.8.8"}),
     FW_STATUS_OK,
     {},
     kComposite1 + "rs 3 from src1 { ip 10.8.8.8 } to any\n",
     ""},
    {"a container holding the composite's next name too",
     kMembers + kAandB + kSrc1 + ip("src1.1", {"10.0.0.7"}) + from(4, "addressIds: 'src1.1'"),
     "",
     FW_STATUS_OK,
     {},
     "rs 1 from src1.2 { ip 10.0.0.1 ip 10.0.0.2 } to any\n" + kContainer3 +
         "rs 4 from src1.1 { ip 10.0.0.7 } to any\n",
     ""},
    {"an update naming the composite's own set",
     kMembers + kAandB + kSrc1,
     "",
     FW_STATUS_OK,
     {{ip("src1.1", {"10.8.8.8"}), FW_STATUS_PARSING_ERROR}},
     kComposite1 + kContainer3,
     "[ERROR] update addrset error 16: " + twice("src1.1") + "\n"},
    {"a rule naming the composite's own set",
     kMembers + kAandB + kSrc1 + from(4, "addressIds: 'src1.1'"),
     "",
     FW_STATUS_PARSING_ERROR,
     {},
     "",
     "Container src1.1 is used but not defined!"},
    {"a container named like a composite, with other addresses",
     kMembers + kAandB + ip("src1", {"10.0.0.1"}),
     "",
     FW_STATUS_PARSING_ERROR,
     {},
     "",
     twice("src1")},

    // Rule 1's composite, and no container of its name.
    {"an update naming a composite, after a member",
     kMembers + kAandB,
     "",
     FW_STATUS_OK,
     {{ip("a", {"10.8.8.8"}) + ip("src1", {"10.8.8.8"}), FW_STATUS_PARSING_ERROR}},
     "rs 1 from src1 { ip 10.0.0.1 ip 10.0.0.2 } to any\n",
     "[ERROR] update addrset error 16: " + twice("src1") + "\n"},
    {"a MAC update naming a layer-3 composite",
     kMembers + kAandB,
     "",
     FW_STATUS_OK,
     {{mac("src1", {"00:00:00:00:00:09"}), FW_STATUS_PARSING_ERROR}},
     "rs 1 from src1 { ip 10.0.0.1 ip 10.0.0.2 } to any\n",
     "container src1 is defined twice with other types: ip and mac"},
    {"a companion holding a container named like a composite",
     kMembers + kAandB,
     ip("src1", {"10.8.8.8"}) + ip("b", {"10.0.0.3"}),
     FW_STATUS_OK,
     {},
     "rs 1 from src1 { ip 10.0.0.1 ip 10.0.0.3 } to any\n",
     "[ERROR] failed to load updated containers 16: " + twice("src1") + "\n"},

    // Rule 5's layer-2 composite of MAC sets.
    {"a companion holding an IP container named like a layer-2 composite",
     kMembers + kMandN,
     ip("src5", {"10.8.8.8"}),
     FW_STATUS_OK,
     {},
     "rs_L2 5 from src5 { mac 00:00:00:00:00:01 mac 00:00:00:00:00:02 } to any\n",
     "[ERROR] failed to load updated containers 16: container src5 is defined twice with other "
     "types: mac and ip\n"},
    {"an IP update naming a layer-2 composite",
     kMembers + kMandN,
     "",
     FW_STATUS_OK,
     {{ip("src5", {"10.8.8.8"}), FW_STATUS_PARSING_ERROR}},
     "rs_L2 5 from src5 { mac 00:00:00:00:00:01 mac 00:00:00:00:00:02 } to any\n",
     "container src5 is defined twice with other types: mac and ip"},
    {"a MAC container named like a layer-2 composite, holding its members' addresses",
     kMembers + kMandN + mac("src5", {"00:00:00:00:00:01", "00:00:00:00:00:02"}) +
         from(6, "addressIds: 'src5'", "LAYER2"),
     "",
     FW_STATUS_OK,
     {{mac("m", {"00:00:00:00:00:09"})}},
     "rs_L2 5 from src5.1 { mac 00:00:00:00:00:09 mac 00:00:00:00:00:02 } to any\n"
     "rs_L2 6 from src5 { mac 00:00:00:00:00:01 mac 00:00:00:00:00:02 } to any\n",
     ""},

    // Rule 2's local set of inline addresses.
    {"a container named like a local set, holding its addresses",
     kMembers + kInline + kRsrc2,
     "",
     FW_STATUS_OK,
     {{ip("rsrc2", {"10.8.8.8"})}},
     kLocal2 + "rs 8 from rsrc2 { ip 10.8.8.8 } to any\n",
     "[WARN] container rsrc2 is named like a rule's local set, which is sent as rsrc2.1\n"},
    {"a companion holding the container named like a local set",
     kMembers + kInline + kRsrc2,
     ip("rsrc2", {"10.8.8.8"}),
     FW_STATUS_OK,
     {},
     kLocal2 + "rs 8 from rsrc2 { ip 10.8.8.8 } to any\n",
     ""},
    {"an update naming a local set's own name",
     kMembers + kInline + kRsrc2,
     "",
     FW_STATUS_OK,
     {{ip("rsrc2.1", {"10.8.8.8"}), FW_STATUS_PARSING_ERROR}},
     kLocal2 + "rs 8 from rsrc2 { ip 10.0.0.5 ip 10.0.0.6 } to any\n",
     twice("rsrc2.1")},
    // As before, with no container of its name a local set is updated by it.
    {"a local set no container is named like, updated by its name",
     kMembers + kInline,
     "",
     FW_STATUS_OK,
     {{ip("rsrc2", {"10.8.8.8"})}},
     "rs 2 from rsrc2 { ip 10.8.8.8 } to any\n",
     ""},
    {"a container named like a local set, with other addresses",
     kMembers + kInline + ip("rsrc2", {"10.0.0.5"}),
     "",
     FW_STATUS_PARSING_ERROR,
     {},
     "",
     twice("rsrc2")},
    {"a container named like a composite's local member",
     kMembers + rule(4, "LAYER3", "toAddress", "addressIds: 'a' ipAddress: '10.0.0.7'") +
         ip("rdst4", {"10.0.0.7"}) + rule(9, "LAYER3", "toAddress", "addressIds: 'rdst4'"),
     "",
     FW_STATUS_OK,
     {{ip("rdst4", {"10.8.8.8"})}},
     "rs 4 from any to dst4 { ip 10.0.0.1 ip 10.0.0.7 }\n"
     "rs 9 from any to rdst4 { ip 10.8.8.8 }\n",
     ""},
    {"a MAC container named like a layer-2 local set, holding its addresses",
     kMembers +
         from(6, "macAddress: '00:00:00:00:00:05' macAddress: '00:00:00:00:00:06'", "LAYER2") +
         mac("rsrc6", {"00:00:00:00:00:05", "00:00:00:00:00:06"}) +
         from(7, "addressIds: 'rsrc6'", "LAYER2"),
     "",
     FW_STATUS_OK,
     {{mac("rsrc6", {"00:00:00:00:00:09"})}},
     "rs_L2 6 from rsrc6.1 { mac 00:00:00:00:00:05 mac 00:00:00:00:00:06 } to any\n"
     "rs_L2 7 from rsrc6 { mac 00:00:00:00:00:09 } to any\n",
     ""},
};

TEST(RuleSetOwnSets, AContainerNeverTakesARulesCompositeOrLocalSet) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    // Created before the daemon so that warnings from the load are captured, and anew for each row
    // so that no line carries over.
    testing::LogCapture log;
    // Each row gets its own directory and kernel, both gone when the daemon is destroyed, so rows
    // cannot affect each other.
    Daemon daemon;
    WriteFile(daemon.path(), RuleSetBytes(row.ruleset));
    // The companion must be written before the load, which reads both files.
    if (!row.companion.empty()) WriteFile(daemon.companion(), ContainerSetBytes(row.companion));
    // A wrong status here ends the whole test, including the rows that follow, because the object
    // may be missing.
    ASSERT_EQ(daemon.load(), row.loaded);
    for (const Update& update : row.updates) {
      SCOPED_TRACE(update.containers);
      // The state is taken before the update to compare with afterwards. This dereferences the
      // ruleset, so a row with updates must have loaded one.
      const std::string held = HeldState(*daemon.ruleSet());
      const std::string kernel = daemon.matches();
      // The daemon evaluates the ruleset even after a refusal, so the kernel comparison below
      // would catch changes that a rejected update left behind in the object.
      EXPECT_EQ(daemon.update(update.containers), update.status);
      // Accepted updates are judged by the row's final matches.
      if (update.status == FW_STATUS_OK) continue;
      // A refused update changes nothing, not even what the next one sends.
      EXPECT_EQ(HeldState(*daemon.ruleSet()), held);
      EXPECT_EQ(daemon.matches(), kernel);
    }
    EXPECT_EQ(daemon.matches(), row.matches);
    // The pointer is null when the file was refused; there is nothing to save then.
    if (daemon.ruleSet() != nullptr) {
      // Both texts include set names and member order, so the names chosen at load time and the
      // order after updates must come out the same when the saved files are read again.
      EXPECT_EQ(daemon.restarted(), daemon.matches());
    }
    if (!row.logged.empty()) {
      // The search is for a substring, so some rows give only the decisive part of the line.
      EXPECT_TRUE(log.contains(row.logged)) << row.logged;
    }
  }
}

// A refused file leaves the ruleset that runs, and the kernel, as they were.
TEST(RuleSetOwnSets, ARefusedRuleSetChangesNothing) {
  Daemon daemon;
  WriteFile(daemon.path(), RuleSetBytes(kMembers + kAandB + kSrc1));
  ASSERT_EQ(daemon.load(), FW_STATUS_OK);
  const std::string held = HeldState(*daemon.ruleSet());
  const std::string kernel = daemon.matches();
  // A separate path keeps the file of the running ruleset intact.
  const std::string refused = daemon.path() + ".next";
  WriteFile(refused, RuleSetBytes(kMembers + kAandB + ip("src1", {"10.0.0.9"})));
  EXPECT_EQ(daemon.loadFrom(refused), FW_STATUS_PARSING_ERROR);
  EXPECT_EQ(HeldState(*daemon.ruleSet()), held);
  EXPECT_EQ(daemon.matches(), kernel);
}

// The rule caches find the sets under the names they are sent as.
TEST(RuleSetOwnSets, CachesIndexTheSetsUnderTheirOwnNames) {
  Daemon daemon;
  // All three kinds of renamed set occur together: the layer-3 composite as src1.1, the layer-2
  // composite as src5.1 and the local set as rsrc2.1. A cache that looked them up under the plain
  // names would find the containers' sets instead.
  WriteFile(daemon.path(), RuleSetBytes(kMembers + kAandB + kSrc1 + kMandN +
                                        mac("src5", {"00:00:00:00:00:01", "00:00:00:00:00:02"}) +
                                        kInline + kRsrc2));
  ASSERT_EQ(daemon.load(), FW_STATUS_OK);
  // The accessor returns a const pointer but modify needs a mutable object. The daemon holds the
  // ruleset as non-const, so casting the const away is well defined.
  auto* rs = const_cast<CQrelFWProtoBufRuleSet*>(daemon.ruleSet());
  EXPECT_TRUE(rs->l2Optimized());
  // The layer-2 cache is expected right after the load; the layer-3 one is checked only once
  // modify has accepted this request.
  const PBUpdate_t l3 = {{'P', 'B', 'U'}, 0, 0x2, 0x2};
  EXPECT_EQ(rs->modify(&l3), FW_STATUS_OK);
  EXPECT_TRUE(rs->l3Optimized());
}

}  // namespace
}  // namespace QrelFirewall
