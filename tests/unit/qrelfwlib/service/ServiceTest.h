// Fixtures of the service-insertion tests: messages from their text form, a
// store on a recording device, filter records, a recording rule deployer and
// a recording filter callback.  The loaders answer the number an entry point
// would.
#pragma once

#include <fcntl.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "platform/RecordingHost_testutil.h"
#include "qrelfw/FWFilterRecord.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnRuleDeployer.h"
#include "service/TarnStatus.h"
#include "services/QrelFWContainerService.h"
#include "services/QrelFWRuleService.h"

namespace QrelTarn {

// Failures show the number, as the entry points return it.
inline void PrintTo(TarnStatus status, std::ostream* out) {
  *out << TarnCode(status);
}

}  // namespace QrelTarn

namespace QrelTarn::testing {

template <typename Message>
Message FromText(const std::string& text) {
  Message message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

template <typename Message>
std::string Encoded(const std::string& text) {
  return FromText<Message>(text).SerializeAsString();
}

// What the printers write, collected.
inline int CollectText(void* context, const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *static_cast<std::string*>(context) += line;
  return n;
}

// The requests that reach the device, the ones refused by `refuse`.
struct RecordingDevice {
  RecordingDevice() {
    host.answer = [this](Platform::DeviceCall& call) {
      if (refuse && refuse(call)) {
        call.result = -1;
        call.error = EIO;
      }
    };
  }
  int open() { return Platform::deviceOpen("/dev/qrel", O_RDWR); }
  std::vector<uint32_t> requests() const {
    std::vector<uint32_t> out;
    for (const auto& call : host.calls) out.push_back(call.request);
    return out;
  }
  std::vector<const Platform::DeviceCall*> calls(uint32_t request) const {
    std::vector<const Platform::DeviceCall*> out;
    for (const auto& call : host.calls)
      if (call.request == request) out.push_back(&call);
    return out;
  }
  RecordingHost host;
  std::function<bool(const Platform::DeviceCall&)> refuse;
};

// A store of its own on the recording device.
struct StoreFixture {
  explicit StoreFixture(std::string profileFile = "/nonexistent/qrel_SP.dat")
      : store(device.open(), nullptr, std::move(profileFile)) {}
  RecordingDevice device;
  CQrelTarnProtoBuf store;
};

// Records what it is asked to deploy; a ruleset made root replaces the one
// before.  Ports whose index is in `failing` refuse applies and updates.
// `events` has every request in order: "apply RS@PORT", "restore RS@PORT",
// "cleanup @PORT" and "update RS@PORT NAME...".
class RecordingDeployer : public ITarnRuleDeployer {
 public:
  RecordingDeployer() { SetTarnRuleDeployer(this); }
  ~RecordingDeployer() override { SetTarnRuleDeployer(nullptr); }
  FWStatus_t apply(FWLibHandle_t, const pyx_port_t& port, CQrelFWRuleService* service) override {
    applied.push_back(port.agent() + ":" + service->id());
    events.push_back("apply " + service->id() + "@" + std::to_string(port.index()));
    if (refused(port)) return 5;
    root = service->id();
    return 0;
  }
  // Rules put back after a refused apply: refused as applies are.
  FWStatus_t restore(FWLibHandle_t, const pyx_port_t& port, CQrelFWRuleService* service) override {
    events.push_back("restore " + service->id() + "@" + std::to_string(port.index()));
    if (refused(port)) return 5;
    root = service->id();
    return 0;
  }
  FWStatus_t cleanupKernelRuleSets(FWLibHandle_t, const pyx_port_t& port) override {
    cleanups.push_back(port.agent());
    events.push_back("cleanup @" + std::to_string(port.index()));
    if (takeFailNext() || failCleanup) return 5;
    root.clear();
    return 0;
  }
  FWStatus_t updateContainers(FWLibHandle_t, const pyx_port_t& port, CQrelFWRuleService* service,
                              const std::set<std::string>& changed) override {
    updated.push_back(service->id() + "@" + std::to_string(port.index()));
    std::string event = "update " + updated.back();
    for (const std::string& name : changed) event += " " + name;
    events.push_back(event);
    return failing.count(port.index()) ? 5 : 0;
  }
  std::vector<std::string> applied, cleanups, updated, events;
  std::string root;
  bool failApply = false, failCleanup = false;
  std::set<uint32_t> failing;
  // The next applies, restores and clean-ups refused, one each.
  int failNext = 0;

 private:
  bool takeFailNext() {
    if (failNext == 0) return false;
    --failNext;
    return true;
  }
  bool refused(const pyx_port_t& port) {
    return takeFailNext() || failApply || failing.count(port.index()) != 0;
  }
};

// What the filter callback was asked: "add" or "remove", vNIC, slot.
struct CallbackLog {
  std::vector<std::string> calls;
  int answer = 0;
};
inline CallbackLog* gCallbackLog = nullptr;
inline int RecordFilterCallback(const char* vnic, int slot, const void*, int add) {
  gCallbackLog->calls.push_back(std::string(add ? "add " : "remove ") + vnic + " " +
                                std::to_string(slot));
  return gCallbackLog->answer;
}

inline constexpr const char* kVmSpaced = "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff";
inline constexpr const char* kVnic0 = "00112233-4455-6677-8899-aabbccddeeff.000";

// A filter record of the VM above: name, agent, vNIC index, current profile.
inline std::string FilterRecord(const std::string& name, const std::string& agent,
                                uint32_t vnicIndex = 0, const std::string& profile = "") {
  namespace FR = QrelFirewall::FilterRecord;
  std::string record(FR::kSize, '\0');
  auto* rec = reinterpret_cast<uint8_t*>(record.data());
  ByteOrder::LE::putText(rec, FR::kName, FR::kNameWidth, name);
  ByteOrder::LE::putText(rec, FR::kAgent, FR::kAgentWidth, agent);
  ByteOrder::LE::putText(rec, FR::kVmUuid, 64, kVmSpaced);
  ByteOrder::LE::put32(rec, FR::kVnicIndex, vnicIndex);
  ByteOrder::LE::putText(rec, FR::kServiceProfile, 34, profile);
  return record;
}

inline TarnFilterCfgParams_t FilterParams(const std::string& records) {
  TarnFilterCfgParams_t params{};
  params.records = records.data();
  params.length = static_cast<uint32_t>(records.size());
  params.callback = RecordFilterCallback;
  std::snprintf(params.ownAgent, sizeof params.ownAgent, "%s", "ostrel-sfw");
  return params;
}

}  // namespace QrelTarn::testing

namespace QrelTarn::testing {

// Text of a ServiceProfile entry of a profile set, bound to the given vNICs.
inline std::string ProfileEntry(const std::string& id, const std::string& instance, int priority,
                                const std::vector<std::string>& vnics = {}) {
  std::string binding;
  for (const auto& v : vnics) binding += "switchPort { vnicUuid: '" + v + "' } ";
  return "serviceProfiles { id: '" + id + "' name: 'n-" + id +
         "' generationNumber: 1 serviceInstanceId: '" + instance +
         "' slotNum: 0 priority: " + std::to_string(priority) + " binding { " + binding + "} }";
}

inline std::string ProfileSetText(const std::string& id, const std::string& entries) {
  return "action: UPDATE id: '" + id + "' generationNumber: 1 " + entries;
}

inline std::string InstanceEntry(const std::string& id, int slot) {
  return "serviceInstances { id: '" + id + "' name: 'n-" + id +
         "' generationNumber: 1 implementationType: L3_BOUNDARY transportType: GRE_V4 "
         "transportAttributes {} slotNum: " +
         std::to_string(slot) + " }";
}

inline uint32_t LoadInstances(CQrelTarnProtoBuf& store, const std::string& entries) {
  const std::string bytes = Encoded<tarn::ServiceInstanceSet>(
      "action: CREATE id: 'siset' generationNumber: 1 " + entries);
  return TarnCode(store.loadData(TARN_CFG_SERVICE_INSTANCE_SET, bytes.data(),
                                 static_cast<uint32_t>(bytes.size())));
}

inline uint32_t LoadProfileSet(CQrelTarnProtoBuf& store, const std::string& id,
                               const std::string& entries) {
  const std::string bytes = Encoded<tarn::ServiceProfileSet>(ProfileSetText(id, entries));
  return TarnCode(store.loadData(TARN_CFG_SERVICE_PROFILE_SET, bytes.data(),
                                 static_cast<uint32_t>(bytes.size())));
}

inline constexpr const char* kVnic1 = "00112233-4455-6677-8899-aabbccddeeff.001";

// A profile of si-a on slot 2 whose one rule names container web.
inline std::string WebProfile(const std::string& id, const std::string& ruleSet,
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

inline std::string IpContainer(const char* id, const char* address,
                               const char* action = "REPLACE") {
  return std::string("container { type: IPSET action: ") + action + " id: '" + id +
         "' generationNumber: 1 address: '" + address + "' } ";
}

// A profile set's own container set, carrying the given containers.
inline std::string InMessage(const std::string& containers) {
  return "containerSet { action: REPLACE id: 'cs' " + containers + "}";
}

// Two vNICs carrying the slot-2 filter of si-a; profile set set-1 binds
// both to sp-a, whose rule names container web (10.0.0.1).
struct TwoVnicWebScene {
  TwoVnicWebScene() {
    CQrelFWContainerService::getInstance()->resetForTest();
    gCallbackLog = &callbacks;
    EXPECT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2)), 0u);
    EXPECT_EQ(LoadProfileSet(f.store, "set-1",
                             WebProfile("sp-a", "rs-a", {kVnic0, kVnic1}) +
                                 InMessage(IpContainer("web", "10.0.0.1"))),
              0u);
  }
  ~TwoVnicWebScene() {
    gCallbackLog = nullptr;
    CQrelFWContainerService::getInstance()->resetForTest();
  }
  TarnStatus applyType(int type) {
    const TarnFilterCfgParams_t params = FilterParams(records);
    return f.store.apply(type, &params);
  }
  uint32_t loadContainers(const std::string& containers) {
    const std::string bytes = Encoded<tarn::ContainerSet>("action: REPLACE id: 'cs' " + containers);
    return TarnCode(f.store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(),
                                     static_cast<uint32_t>(bytes.size())));
  }

  std::string records = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-a") +
                        FilterRecord("nic-1-eth1-si-a.2", "si-a", 1, "sp-a");
  StoreFixture f;
  RecordingDeployer deployer;
  CallbackLog callbacks;
};

// A directory of its own for a test's files, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/tarn-test-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& file) const { return path + "/" + file; }
  std::string path;
};

}  // namespace QrelTarn::testing
