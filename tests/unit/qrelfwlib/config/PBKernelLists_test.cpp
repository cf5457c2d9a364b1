// Reading a port's kernel rulesets and address sets from the in-process
// kernel model, and the destroy and create commands built from names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/KernelTest.h"
#include "../support/LogCapture.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWKernelLists.h"
#include "model/QrelFWAddressRecordText.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRuleSets.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// The rulesets are listed out of order, while the tests expect them sorted by the set. The objects
// with keep in their names are the ones the stale tests ask to retain.
const char* kHost = R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "ostrel-sfw",
    "rulesets": [{"name": "rs-b"}, {"name": "rs-a"}, {"name": "rs-keep"}],
    "addrSets": [{"name": "set-1", "addresses": ["ip 10.0.0.1"]}, {"name": "set-keep"}]}]}]}]})";

class KernelLists : public ::testing::Test {
 protected:
  // The host model is loaded before the library is initialised, and the port is looked up last. A
  // failed initialisation ends the set-up there, so the test body does not run.
  void SetUp() override {
    sim.host.load(nlohmann::json::parse(kHost));
    const char* token = "token";
    ASSERT_EQ(FW_Initialize(FW_LIB_VERSION, token, 1, 0, nullptr, &lib), FW_STATUS_OK);
    port = vnicPort(1);
  }
  void TearDown() override { FW_Exit(lib); }
  // Reads the kernel anew on each call, so a fault set just before it takes effect. The status of
  // each read is kept beside its set, because an empty set alone would not tell an empty port from
  // a failed read.
  KernelLists_t kernelLists() {
    KernelLists_t kernel;
    kernel.ruleSetsRead = ReadKernelRuleSets(lib, &port, kernel.ruleSets);
    kernel.containersRead = ReadKernelContainers(lib, &port, kernel.containers);
    return kernel;
  }
  // A null list gives an empty vector, since the loop condition tests the pointer before asking
  // for the size.
  std::vector<std::string> names(const std::unique_ptr<CQrelFWCmdList>& list) {
    std::vector<std::string> out;
    for (size_t i = 0; list && i < list->size(); ++i) out.push_back(list->at(i)->toString());
    return out;
  }
  InProcessHost sim;
  // Opened in SetUp and closed in TearDown, so each test has its own handle.
  FWLibHandle_t lib = nullptr;
  pyx_port_t port;
};

TEST_F(KernelLists, NamesOfThePort) {
  PBStringSet_t rulesets, containers;
  ASSERT_EQ(ReadKernelRuleSets(lib, &port, rulesets), FW_STATUS_OK);
  EXPECT_EQ(rulesets, (PBStringSet_t{"rs-a", "rs-b", "rs-keep"}));
  ASSERT_EQ(ReadKernelContainers(lib, &port, containers), FW_STATUS_OK);
  EXPECT_EQ(containers, (PBStringSet_t{"set-1", "set-keep"}));
}

TEST_F(KernelLists, NamesFillingTheirFieldAreBounded) {
  std::string out;
  // With this fault the names fill their fields and have no terminator. The readers must stop at
  // the field's width, 64 bytes for a ruleset and 36 for an address set, or they would run into
  // the next name.
  ASSERT_EQ(sim.host.control({"fault", "--opcode", "2", "15", "nonul"}, out), 0) << out;
  ASSERT_EQ(sim.host.control({"fault", "--opcode", "19", "15", "nonul"}, out), 0) << out;
  PBStringSet_t rulesets, containers;
  ASSERT_EQ(ReadKernelRuleSets(lib, &port, rulesets), FW_STATUS_OK);
  ASSERT_EQ(ReadKernelContainers(lib, &port, containers), FW_STATUS_OK);
  for (const std::string& name : rulesets) EXPECT_EQ(name.size(), 64u);
  for (const std::string& name : containers) EXPECT_EQ(name.size(), 36u);
  // Three members show that the padded names are still distinct.
  EXPECT_EQ(rulesets.size(), 3u);
}

TEST_F(KernelLists, StaleObjectsGetDestroyCommands) {
  // Stale means present in the kernel but not in the wanted set. rs-new is wanted but absent from
  // the kernel, and it adds no command.
  EXPECT_EQ(names(CQrelFWProtoBuf::GetStaleRuleSetCmds(kernelLists(), {"rs-keep", "rs-new"})),
            (std::vector<std::string>{"destroy ruleset rs-a", "destroy ruleset rs-b"}));
  // With nothing to destroy the result is a null pointer, not an empty list.
  EXPECT_EQ(CQrelFWProtoBuf::GetStaleRuleSetCmds(kernelLists(), {"rs-a", "rs-b", "rs-keep"}),
            nullptr);
  EXPECT_EQ(names(CQrelFWProtoBuf::GetStaleContainerCmds(kernelLists(), {"set-keep"})),
            (std::vector<std::string>{"destroy addrset set-1"}));

  std::string out;
  // The ruleset read now fails while the wanted set is empty, the case in which a mistaken answer
  // would do most harm. The result has to be null with a warning, and no destroy command may be
  // made from a list that was not read.
  ASSERT_EQ(sim.host.control({"fault", "--opcode", "1", "15", "cmdstatus", "28"}, out), 0) << out;
  LogCapture log;
  EXPECT_EQ(CQrelFWProtoBuf::GetStaleRuleSetCmds(kernelLists(), {}), nullptr);
  EXPECT_TRUE(log.contains("[WARN] failed to read kernel ruleset list\n"));
}

// The readers stand for the FW_* calls evaluation made before: the same
// answers and, with the api log on, the same lines, also when the kernel
// refuses a request of the sequence.
TEST_F(KernelLists, ReadersAnswerAndLogAsThePublicCalls) {
  struct Case {
    const char* refusedOpcode;  // null: none refused
  };
  const Case cases[] = {{nullptr}, {"1"}, {"2"}, {"18"}, {"19"}, {"39"}};
  ScopedLevel api(FW_LOG_API, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusedOpcode ? c.refusedOpcode : "none");
    std::string out;
    if (c.refusedOpcode) {
      ASSERT_EQ(sim.host.control(
                    {"fault", "--opcode", c.refusedOpcode, "15", "cmdstatus", "28", "2"}, out),
                0)
          << out;
    }
    // Filled in a fixed order: rulesets, address sets, shared address sets. The checks below use
    // it by index.
    std::vector<FWStatus_t> publicStatus;
    std::vector<std::string> publicLines;
    uint32_t shared = 0;
    {
      LogCapture log;
      uint32_t n = 0, got = 0;
      FWStatus_t status = FW_GetRuleSetCount(lib, &port, nullptr, &n);
      // The count is widened before the multiplication, and the extra byte keeps the buffer from
      // being empty when the count is 0.
      std::vector<char> names(size_t{n} * FWRuleSetID_t::kSize + 1);
      // The list is requested only after a successful, nonzero count. The readers must skip it in
      // the same cases, or their log lines would differ.
      if (status == FW_STATUS_OK && n != 0)
        status = FW_GetRuleSetList(lib, &port, nullptr, n, 0, names.data(), &got);
      publicStatus.push_back(status);
      // Cleared so that a refused count does not leave the ruleset number to size the next buffer.
      n = 0;
      status = FW_GetAddrSetCount(lib, &port, nullptr, FW_ADDRSET_TYPE_NONE, &n);
      names.assign(size_t{n} * FWAddrSetID_t::kSize + 1, 0);
      if (status == FW_STATUS_OK && n != 0)
        status =
            FW_GetAddrSetList(lib, &port, nullptr, FW_ADDRSET_TYPE_NONE, n, 0, names.data(), &got);
      publicStatus.push_back(status);
      publicStatus.push_back(FW_GetSharedAddrSet(lib, &port, nullptr, &shared));
      publicLines = log.lines();
    }
    LogCapture log;
    PBStringSet_t rulesets, containers;
    EXPECT_EQ(ReadKernelRuleSets(lib, &port, rulesets), publicStatus[0]);
    EXPECT_EQ(ReadKernelContainers(lib, &port, containers), publicStatus[1]);
    // The reader gives only a bool, so a refused call and a shared value of 0 both have to come
    // out as false.
    EXPECT_EQ(ReadSharedAddrSets(lib, &port), publicStatus[2] == FW_STATUS_OK && shared != 0);
    EXPECT_EQ(log.lines(), publicLines);
  }
}

TEST(CreateAddrSetCmd, HoldsEveryAddressOfTheSet) {
  PBAddrSet_t set;
  for (const char* text : {"10.0.0.2", "10.0.0.1", "2001:db8::/64"}) {
    // Zeroed first, so bytes that string2ip leaves alone do not hold stray values in the set's
    // member.
    FWAddress_t record{};
    ASSERT_TRUE(string2ip(text, &record));
    set.insert(record);
  }
  auto command = CQrelFWProtoBuf::NewCreateAddrSetCmd("ip-spoofguard-sfw", false, set);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->getAddrSetType(), FW_ADDRSET_TYPE_IP);
  // Each address adds a 40-byte record to the fixed body, here 120 bytes for the three.
  EXPECT_EQ(command->getMsgSize(), CQrelFWCmdCreateAddrSet::kBodySize + 3 * 40);
  EXPECT_NE(command->toString().find("ip-spoofguard-sfw"), std::string::npos);
  // The flag alone picks the MAC type, as the set is empty here.
  EXPECT_EQ(CQrelFWProtoBuf::NewCreateAddrSetCmd("m", true, {})->getAddrSetType(),
            FW_ADDRSET_TYPE_MAC);
}

}  // namespace
}  // namespace QrelFirewall
