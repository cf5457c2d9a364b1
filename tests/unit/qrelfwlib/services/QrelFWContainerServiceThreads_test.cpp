// The container and rule services under concurrent use: threads applying
// container sets with auto-save while others print, deploy and move the save
// path; profile sets, whose rule services name containers, loaded on one
// thread while another applies them.  Run under ThreadSanitizer as well
// (see the report of this change).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "ContainerServiceTestUtil.h"
#include "StringConcatWarning.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWServiceInsertion.h"
#include "qrelfwlib/config/ConfigFixtures_testutil.h"
#include "qrelfwlib/service/ServiceTest.h"
#include "services/QrelFWContainerService.h"

namespace QrelFirewall {
namespace {

using namespace testing;

typedef ContainerServiceTest ContainerServiceThreads;

TEST_F(ContainerServiceThreads, ApplySavePrintAndDeployTogether) {
  constexpr int kRounds = 40;
  const std::string dir = makeScratchDirectory("consvc-threads");
  const std::string paths[] = {dir + "/a.dat", dir + "/b.dat"};
  ASSERT_EQ(ContainerService_SetConfigPath(paths[0].c_str()), FW_STATUS_OK);
  // The containers the deploying threads send exist from the start: a name
  // no container holds is refused, not sent empty.
  const tarn::ContainerSet seed = messageOf<tarn::ContainerSet>(
      "action: REPLACE id: \"seed\" "
      "container { type: IPSET action: REPLACE id: \"c0\" generationNumber: 0 } "
      "container { type: IPSET action: REPLACE id: \"c1\" generationNumber: 0 } "
      "container { type: IPSET action: REPLACE id: \"c2\" generationNumber: 0 } "
      "container { type: IPSET action: REPLACE id: \"c3\" generationNumber: 0 }");
  ContainerNameSet_t* seeded = nullptr;
  ASSERT_EQ(ContainerService_ApplyContainerSet(&seed, &seeded), FW_STATUS_OK);
  ContainerService_FreeNameSet(seeded);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRounds; ++i) {
        const tarn::ContainerSet set = messageOf<tarn::ContainerSet>(
            "action: REPLACE id: \"set" + std::to_string(t) +
            "\" container { type: IPSET action: REPLACE id: \"c" + std::to_string(i % 4) +
            "\" generationNumber: 0 address: \"10.0." + std::to_string(t) + "." +
            std::to_string(i) + "\" }");
        ContainerNameSet_t* names = nullptr;
        EXPECT_EQ(ContainerService_ApplyContainerSet(&set, &names), FW_STATUS_OK);
        ContainerService_FreeNameSet(names);
      }
    });
  }
  threads.emplace_back([&paths] {
    for (int i = 0; i < kRounds; ++i) ContainerService_SetConfigPath(paths[i % 2].c_str());
  });
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) {
      const std::string printed = printedService();
      EXPECT_EQ(printed.rfind("} // ContainerSet ", std::string::npos) != std::string::npos, true);
    }
  });
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t] {
      CannedPeer peer;
      const pyx_port_t port = vnicPort("port", static_cast<uint32_t>(t));
      CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
      for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(service->deployContainer(peer.lib(), &port, "c" + std::to_string(i % 4), false),
                  FW_STATUS_OK);
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Whatever the interleaving, every saved file is a whole container set.
  for (const std::string& path : paths) {
    if (!std::filesystem::exists(path)) continue;
    tarn::ContainerSet saved;
    EXPECT_TRUE(saved.ParseFromString(slurpFile(path))) << path;
    EXPECT_EQ(saved.id(), "tarn_container_set");
  }
  std::filesystem::remove_all(dir);
}

// Each load replaces the profile's rule service (its ruleset id alternates,
// so the old one is also dropped as stale) while the other thread's applies
// hand every profile's rule services to the container service's clean-up.
// The ruleset's many composites keep that clean-up reading for a while.
TEST_F(ContainerServiceThreads, ProfileSetLoadAndApplyTogether) {
  constexpr int kRounds = 200, kRules = 32;
  QrelTarn::testing::RecordingDevice device;
  std::string rules, containers;
  for (int r = 0; r < kRules; ++r) {
    rules += " rule { id: " + std::to_string(r + 1) +
             " direction: IN ruleLayer: LAYER3 action: PASS fromAddress { addressIds: 'c" +
             std::to_string(r) + "' addressIds: 'c" + std::to_string((r + 1) % kRules) + "' } }";
    containers += " container { type: IPSET action: REPLACE id: 'c" + std::to_string(r) +
                  "' generationNumber: 1 address: '10.0.0." + std::to_string(r + 1) + "' }";
  }
  auto profileSet = [&](int round) {
    return QrelTarn::testing::Encoded<tarn::ServiceProfileSet>(
        "action: UPDATE id: 'set-t' generationNumber: " + std::to_string(round + 1) +
        " serviceProfiles { id: 'sp-t' name: 'n' generationNumber: 1 serviceInstanceId: 'si-t'"
        " slotNum: 0 binding { switchPort { vnicUuid: '" +
        QrelTarn::testing::kVnic0 + "' } } ruleSets { action: REPLACE id: 'rs-" +
        std::to_string(round % 2) + "' name: 'r' generationNumber: 1" + rules +
        " } } containerSet { action: REPLACE id: 'cs-t'" + containers + " }");
  };
  const std::string records;
  TarnFilterCfgParams_t params = QrelTarn::testing::FilterParams(records);
  params.callback = [](const char*, int, const void*, int) { return 0; };
  // The store is made here, before the threads race for it.
  const std::string first = profileSet(0);
  ASSERT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_PROFILE_SET, first.data(),
                                    static_cast<uint32_t>(first.size())),
            0u);
  std::thread loader([&] {
    for (int i = 1; i <= kRounds; ++i) {
      const std::string bytes = profileSet(i);
      EXPECT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_PROFILE_SET, bytes.data(),
                                        static_cast<uint32_t>(bytes.size())),
                0u);
    }
  });
  std::thread applier([&] {
    for (int i = 0; i < kRounds; ++i)
      EXPECT_EQ(QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &params), 0u);
  });
  loader.join();
  applier.join();

  // The last load's ruleset is the profile's only one, and its containers stay.
  ASSERT_EQ(QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &params), 0u);
  const QrelTarn::CQrelTarnSpPB* profile =
      QrelTarn::CQrelTarnProtoBuf::getInstance()->getProfile("sp-t");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->ruleSetIds(), std::vector<std::string>{"rs-" + std::to_string(kRounds % 2)});
  const std::string printed = printedService();
  for (int r = 0; r < kRules; ++r) {
    const std::string name = "IP Container c" + std::to_string(r) + " {";
    EXPECT_NE(printed.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace QrelFirewall
