// What an apply answers when it did not deploy all it was given: every vNIC
// is still walked, the first failure is the result and each is logged with
// its vNIC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/LogCapture.h"
#include "ServiceTest.h"
#include "qrelfw/FWServiceInsertion.h"
#include "service/TarnKernelRecords.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn::testing {
namespace {

constexpr const char* kVnic1 = "00112233-4455-6677-8899-aabbccddeeff.001";

// A profile of si-a on slot 2 whose one rule names container web.
std::string Profile(const std::string& id, const std::string& ruleSet,
                    const std::vector<std::string>& vnics) {
  std::string binding;
  for (const auto& v : vnics) binding += "switchPort { vnicUuid: '" + v + "' } ";
  return "serviceProfiles { id: '" + id +
         "' name: 'n' generationNumber: 1 serviceInstanceId: 'si-a' slotNum: 2 priority: 1 "
         "binding { " +
         binding + "} ruleSets { action: REPLACE id: '" + ruleSet +
         "' name: 'r' generationNumber: 1 rule { id: 1 direction: IN action: DROP "
         "ruleLayer: LAYER3 fromAddress { addressIds: 'web' } } } }";
}

std::string Web(const char* address, const char* action = "REPLACE") {
  return std::string("container { type: IPSET action: ") + action +
         " id: 'web' generationNumber: 1 address: '" + address + "' } ";
}

std::string InMessage(const std::string& containers) {
  return "containerSet { action: REPLACE id: 'cs' " + containers + "}";
}

// Two vNICs carrying the slot-2 filter of si-a; one profile set binds both.
struct Scene {
  Scene() {
    CQrelFWContainerService::getInstance()->resetForTest();
    gCallbackLog = &callbacks;
    EXPECT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2)), 0u);
    EXPECT_EQ(
        LoadProfileSet(f.store, "set-1",
                       Profile("sp-a", "rs-a", {kVnic0, kVnic1}) + InMessage(Web("10.0.0.1"))),
        0u);
  }
  ~Scene() {
    gCallbackLog = nullptr;
    CQrelFWContainerService::getInstance()->resetForTest();
  }
  TarnStatus apply(int type) {
    const TarnFilterCfgParams_t params = FilterParams(records);
    return f.store.apply(type, &params);
  }
  uint32_t loadContainers(const std::string& containers) {
    const std::string bytes = Encoded<tarn::ContainerSet>("action: REPLACE id: 'cs' " + containers);
    return TarnCode(f.store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(),
                                     static_cast<uint32_t>(bytes.size())));
  }
  std::string containerService() const {
    std::string printed;
    CQrelFWContainerService::getInstance()->print(CollectText, &printed);
    return printed;
  }

  std::string records = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-a") +
                        FilterRecord("nic-1-eth1-si-a.2", "si-a", 1, "sp-a");
  StoreFixture f;
  RecordingDeployer deployer;
  CallbackLog callbacks;
};

std::string FailedOn(const char* what, const char* vnic, const char* status) {
  return std::string("[ERROR] Error ") + what + " on VNIC " + vnic + ": " + status + "\n";
}

TEST(TarnApplyStatus, EveryVnicIsWalkedAndTheFirstFailureIsTheResult) {
  const std::string both = "si-a:rs-a";
  const struct {
    const char* what;
    std::function<void(Scene&)> arrange;
    TarnStatus status;
    std::vector<std::string> applied;
    std::string logged;
  } cases[] = {
      {"every filter deployed", nullptr, TarnStatus::Ok, {both, both}, ""},
      {"the first vNIC's ruleset refused",
       [](Scene& s) { s.deployer.failing = {0}; },
       TarnStatus::InvalidInput,
       {both, both},
       FailedOn("applying profile sets", kVnic0, "2 (invalid input)")},
      {"the second vNIC's ruleset refused",
       [](Scene& s) { s.deployer.failing = {1}; },
       TarnStatus::InvalidInput,
       {both, both},
       FailedOn("applying profile sets", kVnic1, "2 (invalid input)")},
      {"filter flags refused by the kernel",
       [](Scene& s) {
         s.f.device.refuse = [](const Platform::DeviceCall& c) {
           return c.request == kReqFilterFlags;
         };
       },
       TarnStatus::KernelRefused,
       {both, both},
       FailedOn("applying profile sets", kVnic0, "8 (kernel request failed)")},
      {"a missing filter the host does not make",
       [](Scene& s) {
         s.records = FilterRecord("nic-1-eth1-si-a.2", "si-a", 1, "sp-a");
         s.callbacks.answer = -1;
       },
       TarnStatus::FilterRefused,
       {both},
       FailedOn("applying profile sets", kVnic0, "11 (filter callback failed)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    if (c.arrange) c.arrange(s);
    QrelFirewall::testing::LogCapture log;
    EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), c.status);
    EXPECT_EQ(s.deployer.applied, c.applied);
    if (!c.logged.empty()) EXPECT_TRUE(log.contains(c.logged));
  }
}

// A slot change reconciles every vNIC again; the vNICs that fail no longer
// pass for success, and a failed instance keeps its own status.
TEST(TarnApplyStatus, ASlotChangeSaysWhichVnicsFailed) {
  Scene s;
  ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
  ASSERT_EQ(LoadInstances(s.f.store, InstanceEntry("si-a", 3)), 0u);
  s.callbacks.answer = -1;
  QrelFirewall::testing::LogCapture log;
  EXPECT_EQ(s.apply(TARN_CFG_SERVICE_INSTANCE_SET), TarnStatus::FilterRefused);
  EXPECT_EQ(s.callbacks.calls, (std::vector<std::string>{std::string("add ") + kVnic0 + " 3",
                                                         std::string("add ") + kVnic1 + " 3"}));
  EXPECT_TRUE(log.contains(FailedOn("reconciling slots", kVnic1, "11 (filter callback failed)")));
  s.f.device.refuse = [](const Platform::DeviceCall& c) { return c.request == kReqApplyInstance; };
  EXPECT_EQ(s.apply(TARN_CFG_SERVICE_INSTANCE_SET), TarnStatus::KernelRefused);
}

// A container set reaches every vNIC whatever the ones before answered.
TEST(TarnApplyStatus, AContainerSetSaysWhichVnicsFailed) {
  const struct {
    std::set<uint32_t> failing;
    TarnStatus status;
  } cases[] = {{{}, TarnStatus::Ok}, {{0}, TarnStatus::Failed}, {{1}, TarnStatus::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing.empty() ? -1 : static_cast<int>(*c.failing.begin()));
    Scene s;
    ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
    s.deployer.failing = c.failing;
    ASSERT_EQ(s.loadContainers(Web("10.9.9.9")), 0u);
    EXPECT_EQ(s.apply(TARN_CFG_CONTAINER_SET), c.status);
    EXPECT_EQ(s.deployer.updated, (std::vector<std::string>{"rs-a@0", "rs-a@1"}));
  }
}

}  // namespace
}  // namespace QrelTarn::testing
