// From inside every callback that the library runs under one of its locks,
// every call that takes the lock of the store, the container service, the
// flow tables or the IPFIX controller answers 7 at its start, logs a line
// naming itself, sends nothing and changes nothing: the run ends as a run
// whose callback called nothing does, and a container set held for the next
// apply 3 is still held.  Calls that take no such lock, or only the printers'
// lock, stay open to every callback but the printing hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CallbackScene.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall::testing {
namespace {

constexpr uint32_t kRefused = FW_STATUS_NOT_SUPPORTED;

struct Call {
  const char* name;
  std::function<uint32_t()> call;
};

// What a callback's calls leave behind, as the interfaces show it.
struct Observed {
  std::string instances, profileSets, containers, ipfix;
  bool heldFilterKept = false;
  bool ipfixSaved = false;
};

Observed Observe(CallbackScene& s, const LogCapture& log) {
  Observed o;
  o.instances = Printed([](fw_pretty_printing_t fn, void* context) {
    return QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, fn, context);
  });
  o.profileSets = Printed([](fw_pretty_printing_t fn, void* context) {
    return QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, fn, context);
  });
  o.containers = Printed(ContainerService_Print);
  o.ipfix = Printed(IpfixController_PrintConfig);
  // A filter the table does not hold is warned about.
  const size_t lines = log.lines().size();
  FWLiveRecordsHandle_t live = nullptr;
  EXPECT_EQ(FW_CreateRealTimeFlowRecords(&live, CallbackScene::kHeldFilter, "v", "h", 1), 0u);
  FW_ClearRealTimeFlowRecords(live);
  o.heldFilterKept = log.lines().size() == lines;
  o.ipfixSaved = std::filesystem::exists(s.ipfixSave);
  return o;
}

// Every call that takes one of those locks, with arguments that would change
// what Observe shows, send something, or hand something out.
struct RefusedCalls {
  explicit RefusedCalls(CallbackScene& s) {
    EXPECT_TRUE(parsedOther.ParseFromString(s.otherSet));
    calls = {
        {"QrelTarn_LoadConfigFile",
         [&] {
           return QrelTarn_LoadConfigFile(TARN_CFG_SERVICE_INSTANCE_SET,
                                          s.otherInstanceFile.c_str());
         }},
        {"QrelTarn_LoadConfigData",
         [&] {
           return QrelTarn_LoadConfigData(TARN_CFG_CONTAINER_SET, s.otherSet.data(),
                                          static_cast<uint32_t>(s.otherSet.size()));
         }},
        {"QrelTarn_SaveConfig", [] { return QrelTarn_SaveConfig(TARN_CFG_SERVICE_INSTANCE_SET); }},
        {"QrelTarn_PrintConfig",
         [] { return QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, SilentPrinter, nullptr); }},
        {"QrelTarn_HandleFilterEvent",
         [&] { return QrelTarn_HandleFilterEvent(s.filterRecord.data(), 0); }},
        {"QrelTarn_ApplyConfig",
         [&] { return QrelTarn_ApplyConfig(TARN_CFG_CONTAINER_SET, &s.params); }},
        {"ContainerService_ApplyContainerSet",
         [&] { return ContainerService_ApplyContainerSet(&parsedOther, &changed); }},
        {"ContainerService_ApplyContainerSetData",
         [&] {
           return ContainerService_ApplyContainerSetData(
               s.otherSet.data(), static_cast<uint32_t>(s.otherSet.size()), &changed);
         }},
        {"ContainerService_LoadContainerSetFile",
         [&] { return ContainerService_LoadContainerSetFile(s.otherSetFile.c_str(), &changed); }},
        {"ContainerService_Print", [] { return ContainerService_Print(SilentPrinter, nullptr); }},
        {"FW_PrintContainerService",
         [] { return FW_PrintContainerService(SilentPrinter, nullptr); }},
        {"RuleService_Apply",
         [&] { return RuleService_Apply(s.callPeer.lib(), &s.port, s.callService); }},
        {"RuleService_UpdateContainers",
         [&] {
           const std::set<std::string> names{"web"};
           return RuleService_UpdateContainers(s.callPeer.lib(), &s.port, s.callService, &names);
         }},
        {"RuleService_CleanupUnusedContainers",
         [&] { return RuleService_CleanupUnusedContainers(&noServices); }},
        {"IpfixController_LoadConfigFile",
         [&] { return IpfixController_LoadConfigFile(s.otherIpfixFile.c_str()); }},
        {"IpfixController_LoadConfig",
         [&] {
           return IpfixController_LoadConfig(s.otherIpfix.data(),
                                             static_cast<uint32_t>(s.otherIpfix.size()));
         }},
        {"IpfixController_SaveConfigFile",
         [&] { return IpfixController_SaveConfigFile(s.ipfixSave.c_str()); }},
        {"IpfixController_ApplyConfig", [] { return IpfixController_ApplyConfig(); }},
        {"IpfixController_AddRecords",
         [] { return IpfixController_AddRecords(nullptr, 0, "vnic"); }},
        {"IpfixController_SendRecords", [] { return IpfixController_SendRecords(); }},
        {"IpfixController_PrintConfig",
         [] { return IpfixController_PrintConfig(SilentPrinter, nullptr); }},
        {"FW_AddFilterFlows", [&] { return s.addFlows(CallbackScene::kNewFilter); }},
        {"FW_DeleteFilterFlows", [] { return FW_DeleteFilterFlows(CallbackScene::kHeldFilter); }},
        {"FW_CreateFlowRecords",
         [&] { return FW_CreateFlowRecords(&snapshot, &total, 0, "host", 1); }},
        {"FW_CreateRealTimeFlowRecords",
         [&] {
           return FW_CreateRealTimeFlowRecords(&live, CallbackScene::kHeldFilter, "v", "h", 1);
         }},
    };
  }
  tarn::ContainerSet parsedOther;
  const std::vector<CQrelFWRuleService*> noServices;
  ContainerNameSet_t* changed = nullptr;
  FWFlowRecordsHandle_t snapshot = nullptr;
  FWLiveRecordsHandle_t live = nullptr;
  uint32_t total = 0;
  std::vector<Call> calls;
};

// What one refused call did, seen from inside the callback.
struct Seen {
  uint32_t status = 0;
  bool lineNamesIt = false;
  size_t deviceRequests = 0, channelRequests = 0;
};

struct KindRun {
  Observed after;
  uint32_t applyHeldContainers = 0;
};

// Readies the scene, holds `web` for the next apply 3, runs the callback
// with `inside` and observes the end.
KindRun RunKind(CallbackScene& s, const CallbackKind& kind, const LogCapture& log,
                std::function<void()> inside) {
  kind.prepare(s);
  EXPECT_EQ(s.loadWeb(), 0u) << kind.what;
  gInside().arm(std::move(inside));
  EXPECT_EQ(kind.run(s), 0u) << kind.what;
  EXPECT_TRUE(gInside().ran()) << kind.what << ": the callback never ran";
  gInside().disarm();
  KindRun run;
  run.after = Observe(s, log);
  run.applyHeldContainers = QrelTarn_ApplyConfig(TARN_CFG_CONTAINER_SET, &s.params);
  return run;
}

TEST(RefusedCallBacks, EveryLockedCallFromEveryCallbackIsRefusedBeforeItChangesAnything) {
  CallbackScene s;
  LogCapture log;
  for (const CallbackKind& kind : CallbackKinds()) {
    const KindRun calledNothing = RunKind(s, kind, log, [] {});
    EXPECT_EQ(calledNothing.applyHeldContainers, 0u) << kind.what;

    RefusedCalls refused(s);
    std::vector<Seen> seen;
    const KindRun calledBack = RunKind(s, kind, log, [&] {
      for (const Call& c : refused.calls) {
        Seen one;
        const size_t lines = log.lines().size();
        const size_t device = s.device.requests(), channel = s.callPeer.opcodes.size();
        one.status = c.call();
        one.deviceRequests = s.device.requests() - device;
        one.channelRequests = s.callPeer.opcodes.size() - channel;
        const std::string prefix = std::string("[ERROR] ") + c.name + ": called ";
        for (size_t i = lines; i < log.lines().size(); ++i)
          one.lineNamesIt = one.lineNamesIt || log.lines()[i].rfind(prefix, 0) == 0;
        seen.push_back(one);
      }
    });
    ASSERT_EQ(seen.size(), refused.calls.size()) << kind.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      const std::string where = std::string(kind.what) + " calling " + refused.calls[i].name;
      EXPECT_EQ(seen[i].status, kRefused) << where;
      EXPECT_TRUE(seen[i].lineNamesIt) << where;
      EXPECT_EQ(seen[i].deviceRequests, 0u) << where;
      EXPECT_EQ(seen[i].channelRequests, 0u) << where;
    }
    EXPECT_EQ(calledBack.after.instances, calledNothing.after.instances) << kind.what;
    EXPECT_EQ(calledBack.after.profileSets, calledNothing.after.profileSets) << kind.what;
    EXPECT_EQ(calledBack.after.containers, calledNothing.after.containers) << kind.what;
    EXPECT_EQ(calledBack.after.ipfix, calledNothing.after.ipfix) << kind.what;
    EXPECT_TRUE(calledBack.after.heldFilterKept) << kind.what;
    EXPECT_FALSE(calledBack.after.ipfixSaved) << kind.what;
    EXPECT_EQ(calledBack.applyHeldContainers, 0u) << kind.what << ": the held set was dropped";
    EXPECT_EQ(refused.changed, nullptr) << kind.what;
    EXPECT_EQ(refused.snapshot, nullptr) << kind.what;
    EXPECT_EQ(refused.live, nullptr) << kind.what;
  }
}

// Calls that take none of those locks, or only the printers' lock (last in
// the library's order), are served; from the printing hook the calls that
// send through a handle are refused, since the hook runs under that lock.
TEST(RefusedCallBacks, CallsOutsideTheLockOrderStayOpen) {
  CallbackScene s;
  struct Open {
    const char* what;
    std::function<uint32_t()> call;
    uint32_t expected;
    uint32_t fromTheHook;
  };
  PBContext_t context{};
  context.cfgType = QREL_CFG_SERVICE_PROFILE_SET;
  uint8_t response[256];
  uint32_t length = 0, count = 0;
  const std::vector<Open> open = {
      {"a command through another handle",
       [&] { return FW_GetRuleSetCount(s.callPeer.lib(), nullptr, nullptr, &count); }, 0, kRefused},
      {"the rule service's kernel clean-up",
       [&] { return RuleService_CleanupKernelRuleSets(s.callPeer.lib(), &s.port); }, 0, kRefused},
      {"a store response (no store)",
       [&] { return QrelTarn_ContextToBinary(&context, response, sizeof response, &length); }, 0,
       0},
      {"the container service's save path (its settings only)",
       [] { return ContainerService_SetConfigPath(""); }, 0, 0},
      {"a filter's flow collection (the kernel only)",
       [] { return FW_ConfigureFilterFlowCollection(CallbackScene::kHeldFilter, 0); }, 0, 0},
      {"a feature switch", [] { return FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1); }, 0, 0},
  };
  for (const CallbackKind& kind : CallbackKinds()) {
    kind.prepare(s);
    EXPECT_EQ(s.loadWeb(), 0u) << kind.what;
    std::vector<uint32_t> statuses;
    gInside().arm([&] {
      for (const Open& o : open) statuses.push_back(o.call());
    });
    EXPECT_EQ(kind.run(s), 0u) << kind.what;
    gInside().disarm();
    ASSERT_EQ(statuses.size(), open.size()) << kind.what;
    for (size_t i = 0; i < open.size(); ++i)
      EXPECT_EQ(statuses[i], kind.printingHook ? open[i].fromTheHook : open[i].expected)
          << kind.what << " calling " << open[i].what;
  }
}

}  // namespace
}  // namespace QrelFirewall::testing
