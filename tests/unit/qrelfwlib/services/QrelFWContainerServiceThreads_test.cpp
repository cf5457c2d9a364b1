// The container service under concurrent use: threads applying container
// sets with auto-save while others print, deploy and move the save path.
// Run under ThreadSanitizer as well (see the report of this change).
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
#include "qrelfwlib/config/ConfigFixtures_testutil.h"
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

}  // namespace
}  // namespace QrelFirewall
