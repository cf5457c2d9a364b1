// Changing a loaded ruleset: the optimisation and TCP-strict switches,
// address-set and tag updates, and the companion file that saving writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/AnotherUser.h"
#include "RuleSetEvalTestUtil.h"
#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddressRecordText.h"
#include "trie/QrelFWProtoBufRuleSetCache.h"

namespace QrelFirewall {
namespace {

using namespace RuleSetEvalTest;
using testing::CannedPeer;

// Bits in mask choose the switches to change and the same bits in values give their new state: 0x1
// is layer-2 optimisation, 0x2 layer-3 optimisation and 0x4 TCP strict.
PBUpdate_t switches(uint32_t mask, uint32_t values) {
  return PBUpdate_t{{'P', 'B', 'U'}, 0, mask, values};
}

std::string firstAddressText(const PBAddrSet_t& set) {
  if (set.empty()) return "";
  const FWAddress_t& a = *set.begin();
  return std::to_string(a.type()) + " " + std::to_string(ByteOrder::LE::get8(a.raw, 4)) + "." +
         std::to_string(ByteOrder::LE::get8(a.raw, 7));
}

TEST(RuleSetModify, SwitchesOptimisationsAndTcpStrict) {
  // A switch outside the mask keeps its state: 0x2/0x2 leaves layer 2 on, while 0x3/0x2 turns it
  // off. The last column says that the global setting has taken charge of TCP strict, not that
  // strict is on, so it is true for 0x4/0x0.
  const struct {
    uint32_t mask, values;
    FWStatus_t status;
    bool l2, l3, byGlobal;
  } cases[] = {
      // Loading turns layer-2 optimisation on.
      {0x1, 0x1, FW_STATUS_OK, true, false, false}, {0x1, 0x0, FW_STATUS_OK, false, false, false},
      {0x2, 0x2, FW_STATUS_OK, true, true, false},  {0x3, 0x2, FW_STATUS_OK, false, true, false},
      {0x2, 0x3, FW_STATUS_OK, true, true, false},  {0x4, 0x0, FW_STATUS_OK, true, false, true},
      {0x7, 0x6, FW_STATUS_OK, false, true, true},
  };
  for (const auto& c : cases) {
    // A row changes the ruleset's switches, so the next one needs a freshly loaded ruleset.
    auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' }"));
    const PBUpdate_t update = switches(c.mask, c.values);
    EXPECT_EQ(rs->modify(&update), c.status) << c.mask << "/" << c.values;
    EXPECT_EQ(rs->l2Optimized(), c.l2) << c.mask << "/" << c.values;
    EXPECT_EQ(rs->l3Optimized(), c.l3) << c.mask << "/" << c.values;
    EXPECT_EQ(rs->tcpStrictByGlobal(), c.byGlobal) << c.mask << "/" << c.values;
  }

  // A cache that cannot be made leaves the optimisation off.
  auto rs = load(l3Rule(1, ""));
  // The factory is global to the process and has to be put back for later tests. The check in
  // between is an EXPECT, since a failing ASSERT would return before the restore.
  const RuleSetCacheFactory previous = SetRuleSetCacheFactory(nullptr);
  const PBUpdate_t l3 = switches(0x2, 0x2);
  EXPECT_EQ(rs->modify(&l3), FW_STATUS_INTERNAL_ERROR);
  SetRuleSetCacheFactory(previous);
  // The failed switch must not leave the flag on without a cache behind it.
  EXPECT_FALSE(rs->l3Optimized());
  EXPECT_EQ(rs->modify(nullptr), FW_STATUS_INVALID_ARGUMENT);
}

TEST(RuleSetUpdate, KindsOfUpdate) {
  const struct {
    const char* what;
    const char* containers;
    // This is the result of beginUpdate(). An unknown id is found while containers are being
    // replaced, so the ones before it stay replaced; a type that does not fit is refused before
    // the first replacement.
    FWStatus_t status;
    // This shows whether the update left anything pending. It can be OK after a failed
    // beginUpdate(), as when c1 was replaced before the unknown id, and an error after a
    // successful one, as when the tag already held that vNIC.
    FWStatus_t endUpdate;
    const char* c1;  // type and bytes 1 and 4 of c1's first member afterwards
  } cases[] = {
      {"ip container",
       "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
       "address: '10.7.0.9' }",
       FW_STATUS_OK, FW_STATUS_OK, "1 10.9"},
      {"unknown container",
       "container { type: IPSET action: REPLACE id: 'nope' generationNumber: 2 "
       "address: '10.7.0.9' }",
       FW_STATUS_UNKNOWN_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"replaced before a failure stays replaced",
       "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
       "address: '10.7.0.9' } container { type: IPSET action: REPLACE id: 'nope' "
       "generationNumber: 2 address: '10.7.0.8' }",
       FW_STATUS_UNKNOWN_ERROR, FW_STATUS_OK, "1 10.9"},
      {"mac container",
       "container { type: MACSET action: REPLACE id: 'm1' generationNumber: 2 "
       "address: '00:11:22:33:44:66' }",
       FW_STATUS_OK, FW_STATUS_OK, "1 10.1"},
      {"unchanged tag",
       "container { type: VNICSET action: REPLACE id: 't-mine' "
       "generationNumber: 2 address: '00112233-4455-6677-8899-aabbccddeeff.001' }",
       FW_STATUS_OK, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"changed tag",
       "container { type: VNICSET action: REPLACE id: 't-mine' "
       "generationNumber: 2 address: '00112233-4455-6677-8899-aabbccddeeff.003' }",
       FW_STATUS_OK, FW_STATUS_OK, "1 10.1"},
      {"unknown tag",
       "container { type: VNICSET action: REPLACE id: 't-nope' "
       "generationNumber: 2 }",
       FW_STATUS_UNKNOWN_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"tag then an ip container",
       "container { type: VNICSET action: REPLACE id: 't-mine' generationNumber: 2 } "
       "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
       "address: '10.7.0.9' }",
       FW_STATUS_UNKNOWN_ERROR, FW_STATUS_OK, "1 10.1"},
      // A deleted container is an empty one, whatever addresses the entry carries.
      {"deleted ip container",
       "container { type: IPSET action: DELETE id: 'c1' generationNumber: 2 "
       "address: '10.7.0.9' }",
       FW_STATUS_OK, FW_STATUS_OK, ""},
      // One id names one container: an update may not change its type, and
      // then changes nothing at all.
      {"ip container updated as an empty mac set",
       "container { type: MACSET action: REPLACE id: 'c1' generationNumber: 2 }",
       FW_STATUS_PARSING_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"ip container updated as a mac set",
       "container { type: MACSET action: REPLACE id: 'c1' generationNumber: 2 "
       "address: '00:11:22:33:44:66' }",
       FW_STATUS_PARSING_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"ip container replaced before another's type changes",
       "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 2 "
       "address: '10.7.0.9' } container { type: MACSET action: REPLACE id: 'c2' "
       "generationNumber: 2 }",
       FW_STATUS_PARSING_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      // A tag may share an ip container's id: without one it is an unknown tag.
      {"tag update naming an ip container",
       "container { type: VNICSET action: REPLACE id: 'c1' generationNumber: 2 }",
       FW_STATUS_UNKNOWN_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
      {"address update carrying a tag under an ip container's id",
       "container { type: IPSET action: REPLACE id: 'c2' generationNumber: 2 "
       "address: '10.7.0.9' } container { type: VNICSET action: REPLACE id: 'c1' "
       "generationNumber: 2 }",
       FW_STATUS_PARSING_ERROR, FW_STATUS_UNKNOWN_ERROR, "1 10.1"},
  };
  for (const auto& c : cases) {
    // Each row starts from the original c1, whose first address reads "1 10.1", so an unchanged
    // container can be recognised by that text.
    auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' }"));
    // The update object is a temporary that is gone after this statement, so the checks that
    // follow also show that the ruleset does not depend on it.
    EXPECT_EQ(rs->beginUpdate(containerSet(c.containers).get()), c.status) << c.what;
    // The lookup throws for a missing id, so a deleted container has to stay in the map with an
    // empty set.
    EXPECT_EQ(firstAddressText(*rs->ipContainers().at("c1")), c.c1) << c.what;
    EXPECT_EQ(rs->endUpdate(), c.endUpdate) << c.what;
  }

  auto rs = load(l3Rule(1, ""));
  // Three arguments are refused outright: null, a configuration that is a ruleset and no address
  // set, and an address set without containers.
  EXPECT_EQ(rs->beginUpdate(nullptr), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(rs->beginUpdate(rs.get()), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(rs->beginUpdate(containerSet("").get()), FW_STATUS_INVALID_ARGUMENT);
}

// The cache picks rules by the addresses it was built over: an update that
// fails midway must still leave it on the sets as they now are.
TEST(RuleSetUpdate, CachesFollowReplacedSetsEvenWhenTheUpdateFails) {
  auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' } toAddress { addressIds: 'c2' }") +
                 l3Rule(2, "fromAddress { addressIds: 'c2' } toAddress { addressIds: 'c2' }"));
  // Optimisation is switched on before the update, so that the cache is built over the old
  // addresses of c1 and would be stale if the update did not refresh it.
  const PBUpdate_t l3 = switches(0x2, 0x2);
  ASSERT_EQ(rs->modify(&l3), FW_STATUS_OK);
  // The first container is replaced and the second is unknown, so the call fails with c1 already
  // changed.
  EXPECT_EQ(rs->beginUpdate(containerSet("container { type: IPSET action: REPLACE id: 'c1' "
                                         "generationNumber: 2 address: '10.7.0.9' } "
                                         "container { type: IPSET action: REPLACE id: 'nope' "
                                         "generationNumber: 2 address: '10.7.0.8' }")
                                .get()),
            FW_STATUS_UNKNOWN_ERROR);
  ASSERT_TRUE(rs->l3Optimized());
  // The vNIC's address belongs to c1 only since the update. Rule 1 can therefore be picked only by
  // a cache that knows the new set; rule 2, with c2 on both sides, does not match.
  FWAddress_t ip{};
  ASSERT_TRUE(string2ip("10.7.0.9", &ip));
  PBEvalContext_t ctx = contextFor();
  ctx.ipCount = 1;
  // The context holds a pointer to ip, which has to outlive the eval call.
  ctx.ips = &ip;
  CannedPeer peer = kernel();
  // Pending IP sets with layer-3 optimisation on: the whole ruleset again.
  ASSERT_EQ(rs->eval(peer.lib(), &ctx), FW_STATUS_OK);
  // Without layer-3 optimisation a pending update sends just the sets. Here the rules are chosen
  // by address, so changed addresses can change the choice, and the rulesets have to follow the
  // sets.
  EXPECT_EQ(sent(peer), (Lines{"set c1", "set c2", "ruleset rs_L2:", "ruleset rs: 1",
                               "ruleset : 1 2", "tcp strict 0"}));
}

// Gives each test a directory of its own to save into. The process id and the test name in its
// path keep parallel runs apart, and TearDown removes it even when an assertion ended the test
// early.
class RuleSetSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("rs-save-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(RuleSetSave, CompanionHoldsReplacedContainersAndLoadsBack) {
  // The layer-2 rule is there so that m1 is in use beside c1, and both kinds of address container
  // can be updated.
  auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' }") +
                 "rule { id: 2 direction: IN action: PASS ruleLayer: LAYER2 "
                 "  fromAddress { addressIds: 'm1' } } ");
  ASSERT_EQ(rs->beginUpdate(
                containerSet("container { type: IPSET action: REPLACE id: 'c1' "
                             "generationNumber: 2 address: '10.0.0.0/8' address: '10.9.0.1' "
                             "address: '2001:db8::/32' address: '10.8.0.1-10.8.0.2' } "
                             "container { type: MACSET action: REPLACE id: 'm1' "
                             "generationNumber: 2 address: '00:50:56:cc:00:00/ff:ff:00:00:00:00' "
                             "address: '00:50:56:00:00:01' }")
                    .get()),
            FW_STATUS_OK);
  // The tag needs an update of its own, since KindsOfUpdate shows a tag and an address container
  // refused together. No endUpdate() comes between, and the save below must still hold the
  // containers of both updates.
  ASSERT_EQ(rs->beginUpdate(containerSet("container { type: VNICSET action: REPLACE "
                                         "id: 't-mine' generationNumber: 2 address: "
                                         "'00112233-4455-6677-8899-aabbccddeeff.003' }")
                                .get()),
            FW_STATUS_OK);
  const std::string path = (dir / "rs.dat").string();
  ASSERT_EQ(rs->save(path.c_str()), FW_STATUS_OK);

  // The companion lies beside the ruleset under the same name with "_update" added, and it loads
  // as an ordinary address set.
  CQrelFWProtoBufAddrSet companion((path + "_update").c_str());
  // The reference points into companion, which therefore has to stay alive through the checks
  // below.
  const auto& set = *static_cast<const tarn::ContainerSet*>(companion.getObject());
  EXPECT_EQ(set.id(), "UpdatedAddrSets");
  ASSERT_EQ(set.container_size(), 3);
  // The type number, the id and the addresses go into one line, so a single comparison covers
  // content and order. The numbers show address containers before the tag: 0 for c1, 1 for m1, 4
  // for t-mine.
  const auto texts = [](const tarn::Container& c) {
    std::string joined = std::to_string(c.type()) + " " + c.id() + ":";
    for (const std::string& a : c.address()) joined += " " + a;
    return joined;
  };
  // The loader split the range into blocks before it was stored.
  EXPECT_EQ(texts(set.container(0)),
            "0 c1: 10.9.0.1 10.0.0.0/8 10.8.0.1/32 10.8.0.2/32 2001:db8::/32");
  EXPECT_EQ(texts(set.container(1)), "1 m1: 00:50:56:00:00:01 00:50:56:cc:00:00/ff:ff:00:00:00:00");
  EXPECT_EQ(texts(set.container(2)), "4 t-mine: 00112233-4455-6677-8899-aabbccddeeff.003");

  // Only the ruleset's path is given, so loading has to find the companion by itself. The five
  // addresses of c1 are the host, the /8, the two halves of the range and the IPv6 block.
  CQrelFWProtoBufRuleSet again(path.c_str());
  EXPECT_EQ(again.ipContainers().at("c1")->size(), 5u);
  EXPECT_EQ(again.macContainers().at("m1")->size(), 2u);
}

TEST_F(RuleSetSave, WithoutUpdatesTheCompanionIsEmpty) {
  auto rs = load(l3Rule(1, ""));
  const std::string path = (dir / "rs.dat").string();
  ASSERT_EQ(rs->save(path.c_str()), FW_STATUS_OK);
  // The companion is written even with nothing to put in it, and an address set without containers
  // has to load.
  CQrelFWProtoBufAddrSet companion((path + "_update").c_str());
  EXPECT_EQ(static_cast<const tarn::ContainerSet*>(companion.getObject())->container_size(), 0);
  // An empty companion must not get in the way of loading the ruleset.
  CQrelFWProtoBufRuleSet again(path.c_str());
  EXPECT_EQ(again.l3Rules().size(), 1u);
}

TEST_F(RuleSetSave, TheRulesetAndItsCompanionAreReplacedTogether) {
  // Either file whose name cannot take it leaves the other as it was too:
  // a directory there, or another user's file in a sticky directory, which
  // that user may write but the saving user may not replace.
  struct Row {
    // This is the file name that cannot be replaced. Both names are tried in turn, because a save
    // that replaces one file after the other could fail on the second with the first already
    // changed.
    const char* blocked;
    bool byAnotherUser;
  };
  const Row rows[] = {
      {"rs.dat_update", false},
      {"rs.dat", false},
      {"rs.dat_update", true},
      {"rs.dat", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.byAnotherUser ? "another user's " : "a directory at ") +
                 row.blocked);
    // Acting as another user depends on the rights of the test process. Skipping just these rows
    // keeps the directory rows running without them.
    if (row.byAnotherUser && !testing::canActAsAnotherUser()) continue;
    // The row before leaves a directory, foreign owners or a sticky mode behind, so each row
    // starts from nothing.
    std::filesystem::remove_all(dir);
    // The inner directory keeps the blocking one from being empty, and its survival is checked
    // after the save.
    std::filesystem::create_directories(row.byAnotherUser ? dir : dir / row.blocked / "inside");
    for (const char* name : {"rs.dat", "rs.dat_update"}) {
      // In the directory rows the blocked name is already taken by the directory, so just the
      // other name gets a file.
      if (row.byAnotherUser || std::string(name) != row.blocked)
        std::ofstream(dir / name) << "as it was";
    }
    auto rs = load(l3Rule(1, "fromAddress { addressIds: 'c1' }"));
    // The pending update gives the companion real content, so both files would differ from their
    // old text if the save replaced them.
    ASSERT_EQ(rs->beginUpdate(containerSet("container { type: IPSET action: REPLACE id: 'c1' "
                                           "generationNumber: 2 address: '10.9.0.1' }")
                                  .get()),
              FW_STATUS_OK);
    const std::string path = (dir / "rs.dat").string();
    if (row.byAnotherUser) {
      for (const char* name : {"rs.dat", "rs.dat_update"}) {
        const std::string file = (dir / name).string();
        if (std::string(name) == row.blocked) {
          // The blocked file keeps its owner and is opened to writing by everyone. Overwriting it
          // in place would work for the other user; replacing it by a rename would not.
          ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        } else {
          // The other file is given to the saving user, who may replace it even in a sticky
          // directory, so the blocked one is the sole obstacle.
          ASSERT_EQ(::chown(file.c_str(), testing::kAnotherUser, testing::kAnotherUser), 0);
        }
      }
      // Everyone may create files here, but the sticky bit lets only a file's owner, the
      // directory's owner or a privileged process rename or remove it.
      ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
      // The expected status is compared inside the run, and the outcome comes back as values:
      // whether it ran, what the function returned and what was logged.
      const testing::AnotherUsersRun run = testing::runAsAnotherUser(
          [&] { return rs->save(path.c_str()) == FW_STATUS_CANNOT_SAVE_FILE; });
      ASSERT_TRUE(run.ran);
      EXPECT_TRUE(run.result) << "reported as saved";
      // The log has to name the blocked file and give EPERM, the error for a rename that the
      // sticky bit forbids. That rules out a save that failed for some other reason.
      EXPECT_NE(
          run.log.find(" to " + (dir / row.blocked).string() + ": " + std::strerror(EPERM) + "\n"),
          std::string::npos)
          << run.log;
    } else {
      EXPECT_EQ(rs->save(path.c_str()), FW_STATUS_CANNOT_SAVE_FILE);
      EXPECT_TRUE(std::filesystem::is_directory(dir / row.blocked / "inside"));
    }
    for (const char* name : {"rs.dat", "rs.dat_update"}) {
      // A directory has no text to compare; its contents were checked above. In the rows with
      // another user both names are files, and both are read.
      if (!row.byAnotherUser && std::string(name) == row.blocked) continue;
      std::ifstream in(dir / name);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "as it was") << name;
    }
    // Two entries are the two names themselves, so a failed save must also clear away any
    // temporary file it wrote in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
  }
}

}  // namespace
}  // namespace QrelFirewall
