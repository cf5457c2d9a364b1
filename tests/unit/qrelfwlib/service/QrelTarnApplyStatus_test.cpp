// What an apply answers when it did not deploy all it was given: every vNIC
// is still walked, the first failure is the result and each is logged with
// its vNIC; the containers a message changes reach every vNIC using them;
// and what loading a container set answers when it is refused or not saved.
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

struct Scene : TwoVnicWebScene {
  TarnStatus apply(int type) { return applyType(type); }
  std::string containerService() const {
    std::string printed;
    CQrelFWContainerService::getInstance()->print(CollectText, &printed);
    return printed;
  }
};

std::string FailedOn(const char* what, const char* vnic, const char* status) {
  return std::string("[ERROR] Error ") + what + " on VNIC " + vnic + ": " + status + "\n";
}

TEST(TarnApplyStatus, EveryVnicIsWalkedAndTheFirstFailureIsTheResult) {
  const std::string both = "si-a:rs-a";
  // A container no rule names, then an auto-save path that cannot be written.
  const auto dropSpareUnsaved = [](Scene& s) {
    ASSERT_EQ(s.loadContainers("container { type: IPSET action: REPLACE id: 'spare' "
                               "generationNumber: 1 address: '10.7.7.7' }"),
              0u);
    ASSERT_EQ(CQrelFWContainerService::getInstance()->setConfigPath(
                  ("/tmp/tarn-nosave-" + std::to_string(::getpid()) + "/missing/c.dat").c_str()),
              0);
  };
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
      // The containers no profile uses any more are dropped all the same.
      {"the unused containers dropped but not saved",
       dropSpareUnsaved,
       TarnStatus::SaveFailed,
       {both, both},
       "[ERROR] Unused containers dropped but not saved: 5\n"},
      {"a ruleset refused, then the unused containers not saved",
       [&](Scene& s) {
         dropSpareUnsaved(s);
         s.deployer.failing = {1};
       },
       TarnStatus::InvalidInput,
       {both, both},
       FailedOn("applying profile sets", kVnic1, "2 (invalid input)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    if (c.arrange) c.arrange(s);
    QrelFirewall::testing::LogCapture log;
    EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), c.status);
    EXPECT_EQ(s.deployer.applied, c.applied);
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.contains(c.logged));
    }
    EXPECT_EQ(s.containerService().find("spare"), std::string::npos) << "dropped as unused";
  }
}

// A slot change reconciles every vNIC again; the vNICs that fail no longer
// pass for success.  Every instance record is sent whatever the ones before
// answered, and the first failure, instance or vNIC, is the result.
TEST(TarnApplyStatus, ASlotChangeSaysWhichVnicsFailed) {
  const std::string longBefore(32, 'a'), longAfter(32, 's');  // ids that do not fit
  const auto kernelRefusesInstances = [](Scene& s) {
    s.f.device.refuse = [](const Platform::DeviceCall& c) {
      return c.request == kReqApplyInstance;
    };
  };
  const struct {
    const char* what;
    std::string instances;
    std::function<void(Scene&)> arrange;
    TarnStatus status;
    std::vector<std::string> logged;
  } cases[] = {
      {"the host makes no filter for the new slot",
       InstanceEntry("si-a", 3),
       [](Scene& s) { s.callbacks.answer = -1; },
       TarnStatus::FilterRefused,
       {FailedOn("reconciling slots", kVnic0, "11 (filter callback failed)"),
        FailedOn("reconciling slots", kVnic1, "11 (filter callback failed)")}},
      {"the kernel refuses the instance",
       InstanceEntry("si-a", 3),
       kernelRefusesInstances,
       TarnStatus::KernelRefused,
       {"[ERROR] Error applying SI config for id si-a: 8 (kernel request failed)\n"}},
      {"a refused instance, then one that does not fit",
       InstanceEntry("si-a", 3) + InstanceEntry(longAfter, 1),
       kernelRefusesInstances,
       TarnStatus::KernelRefused,
       {"[ERROR] Error applying SI config for id si-a: 8 (kernel request failed)\n",
        "[ERROR] Error applying SI config for id " + longAfter + ": 2 (invalid input)\n"}},
      {"one that does not fit, then a refused instance",
       InstanceEntry(longBefore, 1) + InstanceEntry("si-a", 3),
       kernelRefusesInstances,
       TarnStatus::InvalidInput,
       {"[ERROR] Error applying SI config for id " + longBefore + ": 2 (invalid input)\n",
        "[ERROR] Error applying SI config for id si-a: 8 (kernel request failed)\n"}},
      {"a failed instance before a failed vNIC",
       InstanceEntry("si-a", 3),
       [&](Scene& s) {
         kernelRefusesInstances(s);
         s.callbacks.answer = -1;
       },
       TarnStatus::KernelRefused,
       {FailedOn("reconciling slots", kVnic0, "11 (filter callback failed)")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
    ASSERT_EQ(LoadInstances(s.f.store, c.instances), 0u);
    c.arrange(s);
    s.callbacks.calls.clear();
    QrelFirewall::testing::LogCapture log;
    EXPECT_EQ(s.apply(TARN_CFG_SERVICE_INSTANCE_SET), c.status);
    // Every vNIC is asked for the new slot's filter.
    EXPECT_EQ(s.callbacks.calls, (std::vector<std::string>{std::string("add ") + kVnic0 + " 3",
                                                           std::string("add ") + kVnic1 + " 3"}));
    for (const std::string& line : c.logged) EXPECT_TRUE(log.contains(line)) << line;
  }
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
    ASSERT_EQ(s.loadContainers(IpContainer("web", "10.9.9.9")), 0u);
    EXPECT_EQ(s.apply(TARN_CFG_CONTAINER_SET), c.status);
    EXPECT_EQ(s.deployer.updated, (std::vector<std::string>{"rs-a@0", "rs-a@1"}));
  }
}

// The containers a profile-set message changes, or deletes, reach the
// filters of every vNIC whose rules use them, not only those it binds.
TEST(TarnApplyStatus, AProfileSetsContainersReachEveryVnic) {
  Scene s;
  ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
  ASSERT_EQ(LoadProfileSet(s.f.store, "set-1", WebProfile("sp-a", "rs-a", {kVnic0})), 0u);
  ASSERT_EQ(LoadProfileSet(s.f.store, "set-2", WebProfile("sp-b", "rs-b", {kVnic1})), 0u);
  s.records = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-a") +
              FilterRecord("nic-1-eth1-si-a.2", "si-a", 1, "sp-b");
  ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
  const struct {
    const char* what;
    std::string containers;
  } steps[] = {{"replaced", IpContainer("web", "10.9.9.9")},
               {"deleted", IpContainer("web", "10.9.9.9", "DELETE")}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    s.deployer.applied.clear();
    s.deployer.updated.clear();
    ASSERT_EQ(LoadProfileSet(s.f.store, "set-1",
                             WebProfile("sp-a", "rs-a", {kVnic0}) + InMessage(step.containers)),
              0u);
    EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
    // The set's own vNIC is applied whole; the other one's filter is updated.
    EXPECT_EQ(s.deployer.applied, (std::vector<std::string>{"si-a:rs-a"}));
    EXPECT_EQ(s.deployer.updated, (std::vector<std::string>{"rs-b@1"}));
    // Taken once: the next apply carries no container change.
    s.deployer.updated.clear();
    s.apply(TARN_CFG_SERVICE_PROFILE_SET);
    EXPECT_TRUE(s.deployer.updated.empty());
  }
}

// Loading a container set, alone or in a profile-set message: a refused one
// changes nothing and holds nothing to apply; an applied one whose auto-save
// fails still reaches the filters, and the load says it was not saved (6).
TEST(TarnApplyStatus, ContainerSetsRefusedOrNotSaved) {
  const std::string dir = "/tmp/tarn-nosave-" + std::to_string(::getpid());
  const struct {
    const char* what;
    std::string path;
    std::string containers;
    uint32_t status;
    bool applied;
  } cases[] = {
      {"applied, no save path", "", IpContainer("web", "10.9.9.9"), 0, true},
      {"not saved", dir + "/missing/containers.dat", IpContainer("web", "10.9.9.9"), 6, true},
      {"an action the service does not handle", "", IpContainer("web", "10.9.9.9", "ADD"), 2,
       false},
      {"a container's type changed", "",
       "container { type: MACSET action: REPLACE id: 'web' generationNumber: 2 "
       "address: '00:11:22:33:44:55' }",
       2, false},
      {"two types under one id", "",
       "container { type: IPSET action: REPLACE id: 'x' generationNumber: 2 "
       "address: '10.9.9.9' } container { type: MACSET action: REPLACE id: 'x' "
       "generationNumber: 2 address: '00:11:22:33:44:55' }",
       2, false},
  };
  for (const auto& c : cases) {
    for (bool inProfileSet : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inProfileSet ? " in a profile set" : " alone"));
      Scene s;
      ASSERT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
      ASSERT_EQ(CQrelFWContainerService::getInstance()->setConfigPath(c.path.c_str()), 0);
      s.deployer.updated.clear();
      if (inProfileSet) {
        // A refused message is thrown; the entry point answers its code.
        uint32_t status = 0;
        try {
          status = LoadProfileSet(s.f.store, "set-2",
                                  WebProfile("sp-b", "rs-b", {}) + InMessage(c.containers));
        } catch (const CQrelTarnException& e) {
          status = static_cast<uint32_t>(e.getCode());
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), TarnStatus::Ok);
      } else {
        EXPECT_EQ(s.loadContainers(c.containers), c.status);
        EXPECT_EQ(s.apply(TARN_CFG_CONTAINER_SET), c.applied ? TarnStatus::Ok : TarnStatus::Failed);
      }
      EXPECT_EQ(s.deployer.updated.size(), c.applied ? 2u : 0u);
      const std::string printed = s.containerService();
      EXPECT_EQ(printed.find("10.9.9.9") != std::string::npos, c.applied) << printed;
      EXPECT_EQ(printed.find("MAC"), std::string::npos) << printed;
    }
  }
}

}  // namespace
}  // namespace QrelTarn::testing
