// Profile rulesets through the rule service, and container sets through the
// container service, as the service-insertion store reaches them.
#include "service/TarnRuleServiceDeployer.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

#include "../kernel/CannedPeer.h"
#include "ServiceTest.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWServiceInsertion.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn {
namespace {

constexpr uint16_t kGetRuleSetCount = 1, kCreateRuleSet = 3;

// A parse failure is recorded without stopping the test, so the caller still gets a message,
// possibly incomplete.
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

// The deployer keeps nothing: the profile's own service, and with it its
// command list, serves every filter.
TEST(TarnRuleServiceDeployer, TheProfilesServiceServesEveryFilter) {
  CQrelFWContainerService::getInstance()->resetForTest();
  QrelFirewall::testing::CannedPeer peer;
  pyx_port_t a{}, b{};
  a.setId("port-a");
  a.setType(pyx_port_t::kVnic);
  b.setId("port-b");
  b.setType(pyx_port_t::kVnic);
  TarnRuleServiceDeployer deployer;
  const tarn::RuleSet base = ruleSetOf(R"(action: REPLACE id: "sp-rules" name: "n"
    generationNumber: 1 rule { id: 1 direction: IN ruleLayer: LAYER3 action: DROP })");
  // The test owns the service from RuleService_New to RuleService_Free; the deployer is handed the
  // same pointer for both ports and must not free it.
  CQrelFWRuleService* service = nullptr;
  ASSERT_EQ(RuleService_New(&base, &service), 0u);
  EXPECT_EQ(deployer.apply(peer.lib(), a, service), 0);
  EXPECT_EQ(deployer.apply(peer.lib(), b, service), 0);
  // Two applies of the same service make three creates per port, although the ruleset has a single
  // rule.
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 6u);
  EXPECT_EQ(countOf(peer, kGetRuleSetCount), 2u) << "each filter's own rulesets are read";
  // No rule here refers to a container, and an unmatched name is still a success.
  EXPECT_EQ(deployer.updateContainers(peer.lib(), a, service, {"none"}), 0);
  // A null library handle is answered with 3.
  EXPECT_EQ(deployer.cleanupKernelRuleSets(nullptr, a), 3);
  RuleService_Free(service);
}

TEST(TarnRuleServiceDeployer, ContainerSetsGoThroughTheContainerService) {
  // The container service is one instance for the whole process, so it is reset here and again at
  // the end to keep this set out of other tests.
  CQrelFWContainerService::getInstance()->resetForTest();
  testing::StoreFixture f;
  tarn::ContainerSet set;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      R"(action: REPLACE id: "cs" container { type: IPSET action: REPLACE id: "web"
         generationNumber: 1 address: "10.0.0.1" })",
      &set));
  const std::string bytes = set.SerializeAsString();
  // Before any load there are no container names to deploy, so apply fails.
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), TarnStatus::Failed);
  EXPECT_EQ(
      f.store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(), static_cast<uint32_t>(bytes.size())),
      TarnStatus::Ok);
  // Loading alone already puts the set into the container service; apply then deploys the names
  // that load left with the store. A further apply needs a new load first.
  EXPECT_EQ(CQrelFWContainerService::getInstance()->name(), "cs");
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), TarnStatus::Ok);
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), TarnStatus::Failed)
      << "the names were handed back";
  // A null path is refused with 3, while a non-null one is accepted.
  EXPECT_EQ(QrelTarn_SetConfigPath(TARN_CFG_CONTAINER_SET, nullptr), 3u);
  EXPECT_EQ(QrelTarn_SetConfigPath(TARN_CFG_CONTAINER_SET, "/tmp/unused-path"), 0u);
  CQrelFWContainerService::getInstance()->resetForTest();
}

}  // namespace
}  // namespace QrelTarn
