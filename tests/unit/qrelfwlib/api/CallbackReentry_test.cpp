// A caller's callback that calls back into the interface running it, under
// that interface's lock, is answered 7 at once and nothing of the call is
// done; before, the thread waited for itself forever.  Each row is one call
// back from one kind of callback; the calls that need no such lock still
// run.  Other threads are not refused: they wait for the lock as before.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../service/ServiceTest.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWConfigText.h"
#include "qrelfw/FWConnections.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWRuleSets.h"
#include "qrelfw/FWServiceInsertion.h"
#include "services/QrelFWContainerService.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Expected by each row whose call is turned away. A row with another value is a call that does run
// and gives its own answer, such as FW_STATUS_INVALID_ARGUMENT for freeing a null name set.
constexpr uint32_t kRefused = FW_STATUS_NOT_SUPPORTED;

// The call back a callback makes, the first time it runs.
struct CallBack {
  const char* what;
  // The rows' lambdas mostly capture locals of the test by reference, so those locals must outlive
  // the outer call that triggers the callback.
  std::function<uint32_t()> call;
  uint32_t expected;
};

// Runs the call back once from inside whatever callback it is installed as.
struct Inside {
  // Borrowed, and dereferenced without a check, so it must be set before the callback can run. An
  // empty vector is fine: the callback then only records that it ran.
  const std::vector<CallBack>* rows = nullptr;
  // One status per row in row order, so statuses[i] answers (*rows)[i]. Checking is left to
  // expectAll, after the outer call has returned.
  std::vector<uint32_t> statuses;
  bool ran = false;
  void operator()() {
    if (ran) return;
    // Set before the rows run, not after: a row that got through and reached this same callback
    // would otherwise start the rows again from inside themselves. It also limits a printer called
    // for many lines to one pass.
    ran = true;
    for (const CallBack& row : *rows) statuses.push_back(row.call());
  }
  void expectAll(const char* outer) const {
    // A failed ASSERT returns from this function, which keeps the loop below from indexing a
    // statuses vector that was never filled.
    ASSERT_TRUE(ran) << outer << ": the callback never ran";
    for (size_t i = 0; i < rows->size(); ++i)
      EXPECT_EQ(statuses[i], (*rows)[i].expected) << outer << ", calling back " << (*rows)[i].what;
  }
};

// The printers here are plain functions installed with a null context, so they find the current
// Inside through this pointer. It points at a local of the running test and is null whenever no
// call back is wanted.
Inside* gInside = nullptr;

int printerCallingBack(void*, const char*, ...) {
  // The null check matters because a printer can stay installed longer than its Inside lives: the
  // printing hook is set before callBackFrom and is still in place after it.
  if (gInside) (*gInside)();
  return 0;
}

int silentPrinter(void*, const char*, ...) {
  return 0;
}

// Drops the print's status and returns only the collected text, which is enough for comparing the
// state before and after a run or searching it for a name.
std::string printed(std::function<uint32_t(fw_pretty_printing_t, void*)> print) {
  std::string text;
  print(QrelTarn::testing::CollectText, &text);
  return text;
}

// Runs `outer` with the rows called back from its callback.
void callBackFrom(const char* what, const std::vector<CallBack>& rows,
                  const std::function<uint32_t()>& outer, uint32_t outerExpected = 0) {
  // A fresh Inside for each run, so the same rows can be used again from a second callback; the
  // store test does this with its printer and then its filter callback.
  Inside inside;
  inside.rows = &rows;
  gInside = &inside;
  // EXPECT rather than ASSERT, so that a wrong status still reaches the line that clears gInside
  // before `inside` goes out of scope. The outer call must succeed even though calls made within
  // it were refused.
  EXPECT_EQ(outer(), outerExpected) << what;
  gInside = nullptr;
  inside.expectAll(what);
}

TEST(CallbackReentry, TheIpfixPrinter) {
  // Other cases of this binary save the controller's configuration, which
  // stays as it is: nothing is loaded here.
  const std::string other = [] {
    // A well-formed configuration, so a refusal of the load cannot be put down to data that does
    // not parse.
    tarn::IpfixConfiguration config;
    config.set_ipfixenable(false);
    config.set_observationdomainid(55);
    return config.SerializeAsString();
  }();
  // Taken before the printer that calls back is used; the same print at the end must give the
  // identical text, which covers the rows that would change the configuration.
  const std::string before = printed(IpfixController_PrintConfig);
  const std::vector<CallBack> rows = {
      {"apply", [] { return IpfixController_ApplyConfig(); }, kRefused},
      {"load data",
       [&] {
         return IpfixController_LoadConfig(other.data(), static_cast<uint32_t>(other.size()));
       },
       kRefused},
      {"load file", [] { return IpfixController_LoadConfigFile("/nonexistent/i.dat"); }, kRefused},
      {"save", [] { return IpfixController_SaveConfigFile("/nonexistent/i.dat"); }, kRefused},
      {"print", [] { return IpfixController_PrintConfig(silentPrinter, nullptr); }, kRefused},
      {"send", [] { return IpfixController_SendRecords(); }, kRefused},
      {"add records", [] { return IpfixController_AddRecords(nullptr, 0, "vnic"); }, kRefused},
  };
  callBackFrom("IPFIX printer", rows,
               [] { return IpfixController_PrintConfig(printerCallingBack, nullptr); });
  EXPECT_EQ(printed(IpfixController_PrintConfig), before) << "nothing called back was done";
}

TEST(CallbackReentry, TheContainerServicePrinter) {
  const std::string set = [] {
    tarn::ContainerSet message;
    message.set_action(tarn::REPLACE);
    message.set_id("reentry");
    tarn::Container* c = message.add_container();
    c->set_type(tarn::IPSET);
    c->set_action(tarn::REPLACE);
    c->set_id("called-back");
    c->set_generationnumber(1);
    c->add_address("10.9.9.9");
    return message.SerializeAsString();
  }();
  // The same set in its second form: one row passes the serialized bytes, another the parsed
  // message.
  tarn::ContainerSet parsed;
  ASSERT_TRUE(parsed.ParseFromString(set));
  // Starts null and must still be null after the run, which shows that no refused call handed out
  // a name set. There is then nothing to free.
  ContainerNameSet_t* changed = nullptr;
  std::vector<CQrelFWRuleService*> none;
  CannedPeer peer;
  pyx_port_t port{};
  const std::vector<CallBack> rows = {
      {"apply data",
       [&] {
         return ContainerService_ApplyContainerSetData(set.data(),
                                                       static_cast<uint32_t>(set.size()), &changed);
       },
       kRefused},
      {"apply", [&] { return ContainerService_ApplyContainerSet(&parsed, &changed); }, kRefused},
      {"load", [&] { return ContainerService_LoadContainerSetFile("/nonexistent", &changed); },
       kRefused},
      {"print", [] { return ContainerService_Print(silentPrinter, nullptr); }, kRefused},
      {"print through FW_", [] { return FW_PrintContainerService(silentPrinter, nullptr); },
       kRefused},
      {"rule service apply", [&] { return RuleService_Apply(peer.lib(), &port, nullptr); },
       kRefused},
      {"unused containers", [&] { return RuleService_CleanupUnusedContainers(&none); }, kRefused},
      {"free a name set (no lock)", [] { return ContainerService_FreeNameSet(nullptr); },
       FW_STATUS_INVALID_ARGUMENT},
  };
  callBackFrom("container service printer", rows,
               [] { return ContainerService_Print(printerCallingBack, nullptr); });
  EXPECT_EQ(changed, nullptr);
  // Looks for the id of the container inside the set. Had either apply row been carried out, the
  // service would hold it, whatever status came back.
  EXPECT_EQ(printed(ContainerService_Print).find("called-back"), std::string::npos);
  EXPECT_TRUE(peer.opcodes.empty());
}

TEST(CallbackReentry, ThePrintingHook) {
  CannedPeer peer, another;
  FWLibHandle_t lib = peer.lib();
  uint32_t count = 0;
  FWFileHandle_t commands = nullptr;
  FWLibHandle_t opened = nullptr;
  // The command list and the connection attributes are made before the hook is installed, so that
  // the rows have real objects to pass and can be refused only for where they are called from.
  ASSERT_EQ(FW_LoadConfigString("", &opened, &commands), FW_STATUS_OK);
  const FWConnection_t connection{};
  void* attributes = nullptr;
  ASSERT_EQ(FW_CreateConnectionAttr(lib, nullptr, 0, &connection, &attributes), FW_STATUS_OK);
  pyx_port_t port{};
  uint32_t result = 0;
  // The handle, the command list and the attributes are used again after this run, so the refused
  // calls, closing the handle among them, must leave all three usable. The new hook row returns a
  // fixed 0, as its call gives no status; whether it took effect is tested further down.
  const std::vector<CallBack> rows = {
      {"the same command", [&] { return FW_GetRuleSetCount(lib, nullptr, nullptr, &count); },
       kRefused},
      {"a command on another handle",
       [&] { return FW_GetRuleSetCount(another.lib(), nullptr, nullptr, &count); }, kRefused},
      {"a command list", [&] { return FW_EvaluateConfigFile(lib, commands, nullptr, 0); },
       kRefused},
      {"connection attributes",
       [&] { return FW_SetConnectionAttr(lib, nullptr, nullptr, attributes, &result); }, kRefused},
      {"rule service clean-up", [&] { return RuleService_CleanupKernelRuleSets(lib, &port); },
       kRefused},
      {"closing the handle", [&] { return FW_Exit(lib); }, kRefused},
      {"a new hook",
       [] {
         FW_SetLibPrettyPrinting(silentPrinter, nullptr);
         return 0u;
       },
       0},
      {"a log line (no lock)", [] { return FW_Log(6, 1, "%s", "called back"); }, FW_STATUS_OK},
  };
  FW_SetLibPrettyPrinting(printerCallingBack, nullptr);
  callBackFrom("printing hook", rows,
               [&] { return FW_GetRuleSetCount(lib, nullptr, nullptr, &count); });
  // One command reached the kernel; the hook is still the one installed.
  EXPECT_EQ(peer.opcodes.size(), 1u);
  EXPECT_TRUE(another.opcodes.empty());
  // Empty rows turn this Inside into a probe. If printerCallingBack is still the hook, the next
  // command sets again.ran; if silentPrinter had replaced it, ran would stay false.
  Inside again;
  const std::vector<CallBack> nothing;
  again.rows = &nothing;
  gInside = &again;
  EXPECT_EQ(FW_GetRuleSetCount(lib, nullptr, nullptr, &count), FW_STATUS_OK);
  gInside = nullptr;
  EXPECT_TRUE(again.ran) << "the hook was replaced from inside itself";
  // Takes the hook out before the test ends, as it is installed for the library and not just for
  // this handle.
  FW_SetLibPrettyPrinting(nullptr, nullptr);
  EXPECT_EQ(FW_ReleaseConnectionAttr(attributes), FW_STATUS_OK);
  EXPECT_EQ(FW_FreeConfigFile(commands), FW_STATUS_OK);
}

// A generic channel's request runs under the container service's lock while
// the service deploys a container through it.
TEST(CallbackReentry, AGenericChannelUnderTheContainerService) {
  // Loaded first because the rule set below names gen-web as its source address. Applying the
  // service then has an address container to deploy, and that deployment is what brings the
  // request under the container service's lock.
  const std::string containers = [] {
    tarn::ContainerSet message;
    message.set_action(tarn::REPLACE);
    message.set_id("generic");
    tarn::Container* c = message.add_container();
    c->set_type(tarn::IPSET);
    c->set_action(tarn::REPLACE);
    c->set_id("gen-web");
    c->set_generationnumber(1);
    c->add_address("10.1.0.1");
    return message.SerializeAsString();
  }();
  ContainerNameSet_t* changed = nullptr;
  ASSERT_EQ(ContainerService_ApplyContainerSetData(
                containers.data(), static_cast<uint32_t>(containers.size()), &changed),
            FW_STATUS_OK);
  // Only the status of the load matters here, so the name set it returned is released at once.
  ContainerService_FreeNameSet(changed);
  const std::string rules = QrelTarn::testing::Encoded<tarn::RuleSet>(
      "action: REPLACE id: 'rs-generic' name: 'r' generationNumber: 1 rule { id: 1 direction: IN "
      "ruleLayer: LAYER3 action: PASS fromAddress { addressIds: 'gen-web' } }");
  CQrelFWRuleService* service = nullptr;
  ASSERT_EQ(RuleService_NewFromBuffer(rules.data(), static_cast<uint32_t>(rules.size()), &service),
            FW_STATUS_OK);
  pyx_port_t port{};
  port.setId("vm-1");
  port.setIndex(1);
  port.setType(1);
  CannedPeer peer;
  std::vector<CQrelFWRuleService*> services{service};
  const std::vector<CallBack> rows = {
      {"print", [] { return ContainerService_Print(silentPrinter, nullptr); }, kRefused},
      {"apply the service again", [&] { return RuleService_Apply(peer.lib(), &port, service); },
       kRefused},
      {"update its containers",
       [&] {
         const std::set<std::string> names{"gen-web"};
         return RuleService_UpdateContainers(peer.lib(), &port, service, &names);
       },
       kRefused},
      {"drop unused containers", [&] { return RuleService_CleanupUnusedContainers(&services); },
       kRefused},
  };
  Inside inside;
  inside.rows = &rows;
  // Only the request that creates an address set makes the calls back; the others are just
  // answered. Returning 0 each time lets the deployment go on, so the outer apply can end with
  // FW_STATUS_OK. The lambda captures `inside` directly and needs no gInside.
  peer.answer([&](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
    if (opcode == OperationCatalogue::CreateAddrSet::kRow.number) inside();
    return 0;
  });
  EXPECT_EQ(RuleService_Apply(peer.lib(), &port, service), FW_STATUS_OK);
  inside.expectAll("generic channel under the container service");
  EXPECT_EQ(RuleService_Free(service), FW_STATUS_OK);
}

// The store's print function and filter callback; the store is made on a
// recording device.
TEST(CallbackReentry, TheServiceInsertionStore) {
  using namespace QrelTarn::testing;
  RecordingDevice device;
  // Instances go in first: they give the print something to show, and the profile loaded later
  // refers to si-r.
  const std::string instances = Encoded<tarn::ServiceInstanceSet>(
      "action: CREATE id: 'siset' generationNumber: 1 " + InstanceEntry("si-r", 2));
  const std::string profiles = Encoded<tarn::ServiceProfileSet>(
      ProfileSetText("set-r", ProfileEntry("sp-r", "si-r", 1, {kVnic0})));
  ASSERT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_INSTANCE_SET, instances.data(),
                                    static_cast<uint32_t>(instances.size())),
            0u);
  const std::string filter = QrelTarn::testing::FilterRecord("nic-1-eth0-si-r.2", "si-r");
  const TarnFilterCfgParams_t noFilters = FilterParams("");
  PBContext_t context{};
  context.cfgType = QREL_CFG_SERVICE_PROFILE_SET;
  uint8_t response[256];
  uint32_t length = 0;
  // Used for both callbacks of the store. The last row expects 0 because encoding a response works
  // on the caller's context and buffer alone.
  const std::vector<CallBack> rows = {
      {"save", [] { return QrelTarn_SaveConfig(TARN_CFG_SERVICE_INSTANCE_SET); }, kRefused},
      {"load data",
       [&] {
         return QrelTarn_LoadConfigData(TARN_CFG_SERVICE_INSTANCE_SET, instances.data(),
                                        static_cast<uint32_t>(instances.size()));
       },
       kRefused},
      {"load file", [] { return QrelTarn_LoadConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, "/x"); },
       kRefused},
      {"print",
       [] { return QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, silentPrinter, nullptr); },
       kRefused},
      {"filter event", [&] { return QrelTarn_HandleFilterEvent(filter.data(), 0); }, kRefused},
      {"apply", [&] { return QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &noFilters); },
       kRefused},
      {"a response (no store)",
       [&] { return QrelTarn_ContextToBinary(&context, response, sizeof response, &length); }, 0},
  };
  callBackFrom("store print function", rows, [] {
    return QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, printerCallingBack, nullptr);
  });

  // The filter callback, asked to add the filter of sp-r's slot.
  ASSERT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_PROFILE_SET, profiles.data(),
                                    static_cast<uint32_t>(profiles.size())),
            0u);
  // The profile set is loaded just before this, so the apply has a slot whose filter must be
  // added, which is what calls the callback. The callback captures nothing and reaches the rows
  // through gInside; its 0 lets the apply succeed.
  TarnFilterCfgParams_t params = FilterParams("");
  params.callback = [](const char*, int, const void*, int) {
    if (gInside) (*gInside)();
    return 0;
  };
  callBackFrom("store filter callback", rows,
               [&] { return QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &params); });
}

// Only the thread inside the callback is refused: another one waits for the
// lock and is served once the callback's call is over.
std::atomic<bool> gOtherDone{false};
std::function<void()> gStartOther;
// A plain bool is enough, as only the thread doing the outer print touches it while that print
// runs. gOtherDone is atomic because the second thread writes it.
bool gOtherStarted = false;
bool gDoneWhileInside = false;

int printerStartingAnother(void*, const char*, ...) {
  if (!gOtherStarted) {
    gOtherStarted = true;
    gStartOther();
  }
  // Every later line is printed with the lock still held.
  gDoneWhileInside = gDoneWhileInside || gOtherDone.load();
  return 0;
}

TEST(CallbackReentry, OtherThreadsWaitAsBefore) {
  struct Case {
    const char* what;
    std::function<uint32_t()> outer;
    std::function<uint32_t()> other;
  };
  const Case cases[] = {
      {"IPFIX", [] { return IpfixController_PrintConfig(printerStartingAnother, nullptr); },
       [] { return IpfixController_PrintConfig(silentPrinter, nullptr); }},
      {"container service", [] { return ContainerService_Print(printerStartingAnother, nullptr); },
       [] { return ContainerService_Print(silentPrinter, nullptr); }},
  };
  for (const Case& c : cases) {
    // These are globals, so each case resets them; otherwise the second case would find
    // gOtherStarted already true and never start its thread.
    gOtherDone = false;
    gOtherStarted = false;
    gDoneWhileInside = false;
    // 99 is neither 0 nor the refusal status, so a status that was never written cannot pass for
    // an answer.
    uint32_t otherStatus = 99;
    std::thread other;
    gStartOther = [&] {
      other = std::thread([&] {
        // The status is stored before the flag is raised. The test itself reads it only after the
        // join.
        otherStatus = c.other();
        gOtherDone = true;
      });
    };
    EXPECT_EQ(c.outer(), 0u) << c.what;
    // Must come before the join: if the printer never ran, `other` holds no thread, and joining it
    // would throw.
    ASSERT_TRUE(gOtherStarted) << c.what;
    other.join();
    EXPECT_FALSE(gDoneWhileInside) << c.what;
    EXPECT_EQ(otherStatus, 0u) << c.what;
  }
  // The stored lambda refers to locals of the loop body, which are gone by now.
  gStartOther = nullptr;
}

}  // namespace
