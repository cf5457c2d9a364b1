// A scene for calls made from inside the callbacks that the library runs
// under one of its locks: the store on an in-process device that also
// answers flow reads, a container `web` that a rule service names, a filter
// whose flows the filter table holds, handles on canned peers, and the six
// kinds of such callback, each doing an action once from inside.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../service/ServiceTest.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWFlowRecords.h"
#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWRuleSets.h"
#include "qrelfw/FWServiceInsertion.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWLog.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall::testing {

// The firewall device: answers a flow read (request 22) with two flows and
// every other request with zeros.  Two threads may use it at once.
class FlowDevice : public Platform::Host {
 public:
  FlowDevice() { Platform::installHost(this); }
  ~FlowDevice() override { Platform::installHost(nullptr); }
  int openDevice(const std::string&, int) override { return 0; }
  void deviceRequest(const std::string&, Platform::DeviceCall& call) override {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mRequests;
    if (call.request != kReqFlowRecords || call.block.size() < FlowQuery::kSize) return;
    constexpr uint32_t kFlows = 2;
    ByteOrder::LE::put32(call.block.data(), FlowQuery::kInactiveCount, kFlows);
    if (call.block[FlowQuery::kPhase] != FlowQuery::kPhaseRecords || call.buffers.empty()) return;
    std::vector<uint8_t>& buffer = call.buffers[0];
    for (uint32_t i = 0; i < kFlows; ++i) {
      const size_t at = FlowQuery::kBufferHeader + i * FWFlowRecord_t::kSize;
      if (at + FWFlowRecord_t::kSize > buffer.size()) break;
      // A flow id and an IPv4 TCP flow: enough for the table to keep it.
      ByteOrder::BE::put64(buffer.data(), at + FlowRecord::kFlowId, 100 + i);
      buffer[at + FlowRecord::kProtocol] = 6;
      buffer[at + FlowRecord::kFamily] = 2;
    }
  }
  void hypervisorCall(Platform::HvCall&) override {}
  size_t requests() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
  }

 private:
  std::mutex mMutex;
  size_t mRequests = 0;
};

// What a callback does once from inside: only on the thread that armed it,
// so that the same callback run by another thread (the printing hook of
// that thread's command) does nothing.
class Inside {
 public:
  void arm(std::function<void()> action) {
    mAction = std::move(action);
    mThread = std::this_thread::get_id();
    mRan = false;
  }
  void disarm() { mAction = nullptr; }
  // Another thread reads only the id, which was set before it started.
  void run() {
    if (std::this_thread::get_id() != mThread || !mAction || mRan) return;
    mRan = true;
    mAction();
  }
  bool ran() const { return mRan; }

 private:
  std::function<void()> mAction;
  std::thread::id mThread;
  bool mRan = false;
};

inline Inside& gInside() {
  static Inside inside;
  return inside;
}

inline int PrinterDoingInside(void*, const char*, ...) {
  gInside().run();
  return 0;
}

inline int SilentPrinter(void*, const char*, ...) {
  return 0;
}

inline int FilterCallbackDoingInside(const char*, int, const void*, int) {
  gInside().run();
  return 0;
}

inline std::string Printed(const std::function<uint32_t(fw_pretty_printing_t, void*)>& print) {
  std::string text;
  EXPECT_EQ(print(QrelTarn::testing::CollectText, &text), 0u);
  return text;
}

inline std::string ContainerSetBytes(const std::string& id, const std::string& container,
                                     const std::string& address) {
  return QrelTarn::testing::Encoded<tarn::ContainerSet>(
      "action: REPLACE id: '" + id + "' container { type: IPSET action: REPLACE id: '" + container +
      "' generationNumber: 1 address: '" + address + "' }");
}

// The store, the container service, the filter table and the handles, set up
// for one test and put back after it.
class CallbackScene {
 public:
  CallbackScene() {
    QrelTarn::CQrelTarnProtoBuf::forgetInstanceForTest();
    CQrelFWContainerService::getInstance()->resetForTest();
    port.setId("vm-1");
    port.setIndex(1);
    port.setType(1);
    std::ofstream(otherSetFile, std::ios::binary) << otherSet;
    std::ofstream(otherInstanceFile, std::ios::binary) << otherInstances;
    std::ofstream(otherIpfixFile, std::ios::binary) << otherIpfix;
    EXPECT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_INSTANCE_SET, instances.data(),
                                      static_cast<uint32_t>(instances.size())),
              0u);
    EXPECT_EQ(loadWeb(), 0u);
    for (CQrelFWRuleService** service : {&outerService, &callService, &otherService})
      EXPECT_EQ(
          RuleService_NewFromBuffer(rules.data(), static_cast<uint32_t>(rules.size()), service),
          FW_STATUS_OK);
    // Flows gathered while export is on go to the IPFIX controller.
    IpfixController_PrintConfig(SilentPrinter, nullptr);
    FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1);
    EXPECT_EQ(addFlows(kHeldFilter), FW_STATUS_OK);
    outerPeer.answer([](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
      if (opcode == OperationCatalogue::CreateAddrSet::kRow.number) gInside().run();
      return 0;
    });
    params.callback = FilterCallbackDoingInside;
  }
  ~CallbackScene() {
    gInside().disarm();
    FW_SetLibPrettyPrinting(nullptr, nullptr);
    for (const char* filter : {kHeldFilter, kNewFilter, kOtherFilter}) FW_DeleteFilterFlows(filter);
    FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
    for (CQrelFWRuleService* service : {outerService, callService, otherService})
      RuleService_Free(service);
    QrelTarn::CQrelTarnProtoBuf::forgetInstanceForTest();
    CQrelFWContainerService::getInstance()->resetForTest();
    std::filesystem::remove_all(dir);
  }

  // Loads `web` into the store (held for the next apply 3) and so into the
  // container service.
  uint32_t loadWeb() {
    return QrelTarn_LoadConfigData(TARN_CFG_CONTAINER_SET, webSet.data(),
                                   static_cast<uint32_t>(webSet.size()));
  }
  FWStatus_t addFlows(const char* filter) {
    return FW_AddFilterFlows(filter, QrelTarn::testing::kVmSpaced, 0, filter, 0, 0, 0, nullptr);
  }

  static constexpr const char* kHeldFilter = "nic-held";
  static constexpr const char* kNewFilter = "nic-new";
  static constexpr const char* kOtherFilter = "nic-other";

  FlowDevice device;
  CannedPeer outerPeer, callPeer, otherPeer;
  CQrelFWRuleService *outerService = nullptr, *callService = nullptr, *otherService = nullptr;
  pyx_port_t port{};
  const std::string dir = [] {
    char name[] = "/tmp/callback-scene-XXXXXX";
    return std::string(::mkdtemp(name));
  }();
  const std::string otherSetFile = dir + "/other-cs.dat", otherInstanceFile = dir + "/other-si.dat",
                    otherIpfixFile = dir + "/other-ipfix.dat", ipfixSave = dir + "/ipfix.dat";
  const std::string webSet = ContainerSetBytes("cs-web", "web", "10.1.0.1");
  const std::string otherSet = ContainerSetBytes("cs-other", "other", "10.9.9.9");
  const std::string rules = QrelTarn::testing::Encoded<tarn::RuleSet>(
      "action: REPLACE id: 'rs-web' name: 'r' generationNumber: 1 rule { id: 1 direction: IN "
      "ruleLayer: LAYER3 action: PASS fromAddress { addressIds: 'web' } }");
  const std::string instances = QrelTarn::testing::Encoded<tarn::ServiceInstanceSet>(
      "action: CREATE id: 'siset' generationNumber: 1 " +
      QrelTarn::testing::InstanceEntry("si-r", 2));
  const std::string otherInstances = QrelTarn::testing::Encoded<tarn::ServiceInstanceSet>(
      "action: CREATE id: 'siset' generationNumber: 2 " +
      QrelTarn::testing::InstanceEntry("si-other", 3));
  const std::string profiles =
      QrelTarn::testing::Encoded<tarn::ServiceProfileSet>(QrelTarn::testing::ProfileSetText(
          "set-r",
          QrelTarn::testing::ProfileEntry("sp-r", "si-r", 1, {QrelTarn::testing::kVnic0})));
  const std::string otherIpfix = [] {
    tarn::IpfixConfiguration config;
    config.set_ipfixenable(false);
    config.set_observationdomainid(77);
    return config.SerializeAsString();
  }();
  const std::string filterRecord = QrelTarn::testing::FilterRecord("nic-1-eth0-si-r.2", "si-r");
  TarnFilterCfgParams_t params = QrelTarn::testing::FilterParams("");
};

// A callback the library runs under one of its locks: `prepare` readies the
// scene for one run, `run` makes the call whose callback does gInside's
// action once, from inside, and answers that call's status.
struct CallbackKind {
  const char* what;
  bool printingHook;
  std::function<void(CallbackScene&)> prepare;
  std::function<uint32_t(CallbackScene&)> run;
};

inline std::vector<CallbackKind> CallbackKinds() {
  const auto nothing = [](CallbackScene&) {};
  return {
      {"the IPFIX printer", false, nothing,
       [](CallbackScene&) { return IpfixController_PrintConfig(PrinterDoingInside, nullptr); }},
      {"the store's print function", false, nothing,
       [](CallbackScene&) {
         return QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, PrinterDoingInside, nullptr);
       }},
      {"the store's filter callback", false,
       [](CallbackScene& s) {
         // The vNIC is pending again, and its filter is missing: the apply asks for it.
         EXPECT_EQ(QrelTarn_LoadConfigData(TARN_CFG_SERVICE_PROFILE_SET, s.profiles.data(),
                                           static_cast<uint32_t>(s.profiles.size())),
                   0u);
       },
       [](CallbackScene& s) {
         return QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &s.params);
       }},
      {"the container service's print function", false, nothing,
       [](CallbackScene&) { return ContainerService_Print(PrinterDoingInside, nullptr); }},
      {"a generic channel the container service deploys through", false, nothing,
       [](CallbackScene& s) {
         return RuleService_Apply(s.outerPeer.lib(), &s.port, s.outerService);
       }},
      {"the printing hook", true, nothing,
       [](CallbackScene& s) {
         uint32_t count = 0;
         FW_SetLibPrettyPrinting(PrinterDoingInside, nullptr);
         const FWStatus_t status = FW_GetRuleSetCount(s.outerPeer.lib(), nullptr, nullptr, &count);
         FW_SetLibPrettyPrinting(nullptr, nullptr);
         return status;
       }},
  };
}

}  // namespace QrelFirewall::testing
