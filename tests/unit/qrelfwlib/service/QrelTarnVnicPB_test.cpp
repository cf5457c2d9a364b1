#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "service/TarnKernelRecords.h"
#include "service/TarnRuleServiceDeployer.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn::testing {
namespace {

TEST(TarnVnic, SlotOfAFilterName) {
  struct Case {
    const char* name;
    bool valid;
    int slot;
  };
  const Case cases[] = {{"nic-1-eth0-si.2", true, 2}, {"a.b.15", true, 15}, {"nic", false, 0},
                        {"nic.", false, 0},           {"nic.x", false, 0},  {"nic.2a", false, 0},
                        {"nic.-1", false, 0},         {"nic.+3", false, 0}};
  for (const Case& c : cases) {
    int slot = -1;
    EXPECT_EQ(FilterSlot(c.name, &slot), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(slot, c.slot) << c.name;
    }
  }
}

TEST(TarnVnic, PreferredProfileIsTheHighestPriorityThenTheGreatestId) {
  StoreFixture f;
  ASSERT_EQ(LoadProfileSet(f.store, "set",
                           ProfileEntry("spA", "si", 1) + ProfileEntry("spA1", "si", 1) +
                               ProfileEntry("spB", "si", 1) + ProfileEntry("sp5", "si", 1) +
                               ProfileEntry("sp7", "si", 1)),
            0u);
  struct Claim {
    std::string profile;
    int slot, priority;
  };
  struct Case {
    std::vector<Claim> claims;
    std::string preferred;
  };
  const Case cases[] = {
      {{{"sp5", 2, 5}, {"sp7", 2, 7}}, "sp7"},  {{{"sp7", 2, 7}, {"sp5", 2, 5}}, "sp7"},
      {{{"spA", 2, 3}, {"spB", 2, 3}}, "spB"},  {{{"spA", 2, 3}, {"spA1", 2, 3}}, "spA1"},
      {{{"sp7", 3, 9}, {"sp5", 2, -1}}, "sp5"}, {{{"sp7", 3, 9}}, ""},
  };
  for (const Case& c : cases) {
    CQrelTarnVnicPB vnic(kVnic0, c.claims[0].profile, c.claims[0].slot, c.claims[0].priority, "s",
                         &f.store);
    for (size_t i = 1; i < c.claims.size(); ++i)
      vnic.addProfile(c.claims[i].profile, c.claims[i].slot, c.claims[i].priority, {"s"});
    const CQrelTarnSpPB* preferred = vnic.getPreferredProfile(2);
    EXPECT_EQ(preferred ? preferred->id() : "", c.preferred);
  }
  // A profile that no set claims any more is never preferred.
  CQrelTarnVnicPB vnic(kVnic0, "sp7", 2, 100, "s", &f.store);
  vnic.addProfile("sp5", 2, 1, {"s"});
  EXPECT_EQ(vnic.removeProfileSet("sp7", "s"), TarnStatus::Ok);
  EXPECT_EQ(vnic.removeProfileSet("sp7", "s"), TarnStatus::NotFound);
  EXPECT_EQ(vnic.removeProfileSet("nothing", "s"), TarnStatus::NotFound);
  EXPECT_EQ(vnic.getPreferredProfile(2)->id(), "sp5");
}

class TarnReconcile : public ::testing::Test {
 protected:
  void SetUp() override {
    gCallbackLog = &log;
    ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3) +
                                         InstanceEntry("si-c", 2)),
              0u);
    ASSERT_EQ(
        LoadProfileSet(f.store, "set-1",
                       ProfileEntry("sp-a", "si-a", 5, {kVnic0}) + ProfileEntry("sp-b", "si-b", 1) +
                           ProfileEntry("sp-c", "si-c", 1) + ProfileEntry("sp-0", "si-none", 1)),
        0u);
    ASSERT_EQ(f.store.ports().count(kVnic0), 1u);
  }
  void TearDown() override { gCallbackLog = nullptr; }
  CQrelTarnVnicPB& vnic() { return *f.store.ports().at(kVnic0); }

  StoreFixture f;
  RecordingDeployer deployer;
  CallbackLog log;
};

TEST_F(TarnReconcile, AppliesThePreferredProfileAndAsksForMissingFilters) {
  // Every profile of the set is bound to the first profile's vNICs.  Slot 2
  // has a filter of si-a carrying an unknown profile; slot 3 (sp-b) has none;
  // the own agent's filter and a name without a slot are skipped; slot 0
  // (sp-0's instance is unknown) never gets a filter.
  EXPECT_EQ(vnic().profileCount(), 4u);
  const std::string records = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-gone") +
                              FilterRecord("nic-1-eth0-ostrel-sfw.2", "ostrel-sfw") +
                              FilterRecord("nic-1-eth0-si-b", "si-b") +
                              FilterRecord("nic-1-eth1-si-b.3", "si-b", 1);
  const TarnFilterCfgParams_t params = FilterParams(records);
  EXPECT_EQ(vnic().reconcile(&params), TarnStatus::Ok);
  EXPECT_EQ(f.device.requests(), (std::vector<uint32_t>{kReqApplyProfile, kReqFilterFlags}));
  EXPECT_EQ(ByteOrder::LE::getText(f.device.host.calls[0].block.data(), 64, 100),
            "nic-1-eth0-si-a.2");
  EXPECT_EQ(ByteOrder::LE::getText(f.device.host.calls[0].block.data(), 0, 32), "sp-a");
  // Undeployed first: the filter carried another profile.
  EXPECT_EQ(deployer.cleanups, (std::vector<std::string>{"si-a"}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{std::string("add ") + kVnic0 + " 3"}));

  // The same profile again: applied once more (without rulesets the port's
  // are cleaned up either way).
  const std::string current = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-a");
  const TarnFilterCfgParams_t again = FilterParams(current);
  deployer.cleanups.clear();
  EXPECT_EQ(vnic().reconcile(&again), TarnStatus::Ok);
  EXPECT_EQ(deployer.cleanups.size(), 1u);
  EXPECT_EQ(f.device.requests().size(), 4u);
}

TEST_F(TarnReconcile, SwitchesInstanceAndRemovesStaleProfiles) {
  // The slot-2 filter belongs to si-c's profile, but sp-a is preferred: the
  // filter is removed and one asked for again.
  const std::string records = FilterRecord("nic-1-eth0-si-c.2", "si-c", 0, "sp-c");
  const TarnFilterCfgParams_t params = FilterParams(records);
  EXPECT_EQ(vnic().reconcile(&params), TarnStatus::Ok);
  EXPECT_EQ(log.calls, (std::vector<std::string>{std::string("remove ") + kVnic0 + " 2",
                                                 std::string("add ") + kVnic0 + " 2",
                                                 std::string("add ") + kVnic0 + " 3"}));
  EXPECT_TRUE(f.device.host.calls.empty());

  // Once no set claims sp-a or sp-c, both entries go and the slot's filter with them.
  log.calls.clear();
  vnic().removeProfileSet("sp-a", "set-1");
  vnic().removeProfileSet("sp-c", "set-1");
  const std::string current = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-a");
  const TarnFilterCfgParams_t now = FilterParams(current);
  EXPECT_EQ(vnic().reconcile(&now), TarnStatus::Ok);
  EXPECT_EQ(vnic().profileCount(), 2u);
  EXPECT_EQ(log.calls, (std::vector<std::string>{std::string("remove ") + kVnic0 + " 2",
                                                 std::string("remove ") + kVnic0 + " 2",
                                                 std::string("add ") + kVnic0 + " 3"}));
}

TEST_F(TarnReconcile, FailuresAndFilterEvents) {
  // A callback that fails while removing a stale profile fails the reconciliation.
  log.answer = -1;
  vnic().removeProfileSet("sp-a", "set-1");
  vnic().removeProfileSet("sp-c", "set-1");
  const TarnFilterCfgParams_t params = FilterParams("");
  EXPECT_EQ(vnic().reconcile(&params), TarnStatus::FilterRefused);
  EXPECT_EQ(vnic().reconcile(nullptr), TarnStatus::MissingArgument);

  // Filter events: the preferred profile goes on the new filter of its own instance.
  log.answer = 0;
  vnic().addProfile("sp-a", 2, 5, {"set-1"});
  const std::string good = FilterRecord("nic-1-eth0-si-a.2", "si-a");
  const std::string wrongAgent = FilterRecord("nic-1-eth0-si-c.2", "si-c");
  const std::string noSlot = FilterRecord("nic-1-eth0-si-a", "si-a");
  const std::string unclaimed = FilterRecord("nic-1-eth0-si-a.9", "si-a");
  auto event = [&](const std::string& r) {
    return f.store.handleFilterEvent(reinterpret_cast<const uint8_t*>(r.data()), 0);
  };
  EXPECT_EQ(event(wrongAgent), TarnStatus::NotFound);
  EXPECT_EQ(event(noSlot), TarnStatus::MissingArgument);
  EXPECT_EQ(event(unclaimed), TarnStatus::NotFound);
  EXPECT_TRUE(f.device.host.calls.empty());
  EXPECT_EQ(event(good), TarnStatus::Ok);
  EXPECT_EQ(f.device.requests(), (std::vector<uint32_t>{kReqApplyProfile, kReqFilterFlags}));
  // Another vNIC of the VM is not in the table; a null record is refused.
  EXPECT_EQ(event(FilterRecord("nic-1-eth1-si-a.2", "si-a", 1)), TarnStatus::Ok);
  EXPECT_EQ(f.store.handleFilterEvent(nullptr, 0), TarnStatus::MissingArgument);
  EXPECT_EQ(vnic().handleFilterEvent(nullptr), TarnStatus::MissingArgument);
}

// A vNIC whose rulesets refuse new containers fails (the rule service's
// status does not pass for the store's), and the store's apply says so.
TEST_F(TarnReconcile, AContainerSetSaysWhenAVnicsDeployerRefusesIt) {
  CQrelFWContainerService::getInstance()->resetForTest();
  ASSERT_EQ(LoadProfileSet(f.store, "set-r",
                           "serviceProfiles { id: 'sp-r' name: 'r' generationNumber: 1 "
                           "serviceInstanceId: 'si-a' slotNum: 0 priority: 9 binding { "
                           "switchPort { vnicUuid: '" +
                               std::string(kVnic0) +
                               "' } } ruleSets { action: REPLACE id: 'rs-r' name: 'r' "
                               "generationNumber: 1 } }"),
            0u);
  const std::string filter = FilterRecord("nic-1-eth0-si-a.2", "si-a");
  const TarnFilterCfgParams_t params = FilterParams(filter);
  ASSERT_EQ(vnic().reconcile(&params), TarnStatus::Ok);
  const std::string set = Encoded<tarn::ContainerSet>(
      "action: REPLACE id: 'cs' container { type: IPSET action: REPLACE id: 'web' "
      "generationNumber: 1 address: '10.0.0.1' }");
  const struct {
    const char* what;
    ITarnRuleDeployer* deployer;
    TarnStatus vnicStatus;
  } cases[] = {
      {"deployed", &deployer, TarnStatus::Ok},
      {"refused", &UnsupportedRuleDeployer(), TarnStatus::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetTarnRuleDeployer(c.deployer);
    EXPECT_EQ(vnic().applyContainerConfig({"web"}), c.vnicStatus);
    ASSERT_EQ(
        f.store.loadData(TARN_CFG_CONTAINER_SET, set.data(), static_cast<uint32_t>(set.size())),
        TarnStatus::Ok);
    EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), c.vnicStatus);
  }
  SetTarnRuleDeployer(&deployer);
  CQrelFWContainerService::getInstance()->resetForTest();
}

}  // namespace
}  // namespace QrelTarn::testing
