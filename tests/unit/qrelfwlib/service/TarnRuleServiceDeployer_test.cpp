// Profile rulesets through the rule service, and container sets through the
// container service, as the service-insertion store reaches them.
#include "service/TarnRuleServiceDeployer.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

#include "../kernel/CannedPeer.h"
#include "ServiceTest.h"
#include "config/QrelFWContainerService.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWServiceInsertion.h"

namespace QrelTarn {
namespace {

constexpr uint16_t kGetRuleSetCount = 1, kCreateRuleSet = 3;

tarn::RuleSet ruleSetOf(const std::string& text) {
  tarn::RuleSet message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message));
  return message;
}

size_t countOf(const QrelFirewall::testing::CannedPeer& peer, uint16_t opcode) {
  size_t n = 0;
  for (uint16_t o : peer.opcodes) n += o == opcode;
  return n;
}

TEST(TarnRuleServiceDeployer, OneServicePerRulesetKeptUntilItChanges) {
  CQrelFWContainerService::getInstance()->resetForTest();
  QrelFirewall::testing::CannedPeer peer;
  pyx_port_t a{}, b{};
  a.setId("port-a");
  a.setType(pyx_port_t::kVnic);
  b.setId("port-b");
  b.setType(pyx_port_t::kVnic);
  TarnRuleServiceDeployer deployer;
  const std::string base = R"(action: REPLACE id: "sp-rules" name: "n" generationNumber: 1
    rule { id: 1 direction: IN ruleLayer: LAYER3 action: DROP })";
  EXPECT_EQ(deployer.apply(peer.lib(), a, ruleSetOf(base)), 0);
  EXPECT_EQ(deployer.apply(peer.lib(), b, ruleSetOf(base)), 0);
  EXPECT_EQ(countOf(peer, kGetRuleSetCount), 2u) << "each filter's own rulesets are read";
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 6u);
  EXPECT_EQ(deployer.apply(peer.lib(), a,
                           ruleSetOf(base + " rule { id: 2 direction: IN "
                                            "ruleLayer: LAYER3 action: PASS }")),
            0);
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 9u) << "a changed ruleset is built anew";
  EXPECT_EQ(deployer.apply(peer.lib(), a,
                           ruleSetOf(R"(action: UPDATE id: "x" name: "n" generationNumber: 1)")),
            16);
  EXPECT_EQ(deployer.updateContainers(peer.lib(), a, ruleSetOf(base), {"none"}), 0);
  EXPECT_EQ(deployer.cleanupKernelRuleSets(nullptr, a), 3);
}

TEST(TarnRuleServiceDeployer, ContainerSetsGoThroughTheContainerService) {
  CQrelFWContainerService::getInstance()->resetForTest();
  testing::StoreFixture f;
  tarn::ContainerSet set;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      R"(action: REPLACE id: "cs" container { type: IPSET action: REPLACE id: "web"
         generationNumber: 1 address: "10.0.0.1" })",
      &set));
  const std::string bytes = set.SerializeAsString();
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), 3u);
  EXPECT_EQ(
      f.store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(), static_cast<uint32_t>(bytes.size())),
      0u);
  EXPECT_EQ(CQrelFWContainerService::getInstance()->name(), "cs");
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), 0u);
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), 3u) << "the names were handed back";
  EXPECT_EQ(QrelTarn_SetConfigPath(TARN_CFG_CONTAINER_SET, nullptr), 3u);
  EXPECT_EQ(QrelTarn_SetConfigPath(TARN_CFG_CONTAINER_SET, "/tmp/unused-path"), 0u);
  CQrelFWContainerService::getInstance()->resetForTest();
}

}  // namespace
}  // namespace QrelTarn
