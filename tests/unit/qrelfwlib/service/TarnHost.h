// A host as the store's daemon meets it, for tests that follow the store
// over many steps: the in-process kernel, whose service filters the host
// makes when the store asks for them (then telling the store, as a filter
// event) and removes when asked; the store on it, saving its files as a
// daemon does after every load; and what a start from those files sets up on
// a new kernel, to compare the running kernel with.
//
// The comparison covers what a start from the files sets up: every slot of
// every vNIC that a profile claims, its preferred profile, the profile the
// slot's filter runs, and what the instance's port holds (rulesets with
// their rule ids, address sets with their members).  Filters that no
// profile claims (an instance's old slot, an instance left out) are the
// host's, and left out of it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../kernel/KernelTest.h"
#include "ServiceTest.h"
#include "kernel/QrelFWLibOpen.h"
#include "model/AddressText.h"
#include "model/FirewallRecords.h"
#include "qrelfw/FWContainerService.h"
#include "service/QrelTarnSpPB.h"
#include "service/TarnIoctl.h"
#include "service/TarnKernelRecords.h"
#include "wire/ServiceStoreRecords.h"

namespace QrelTarn::testing {

using QrelFirewall::testing::InProcessHost;

// One VM with two vNICs and no service filter yet.
inline constexpr const char* kTwoVnicHost = R"({"agents": ["ostrel-sfw", "si-a", "si-b", "si-c"],
  "vms": [{"worldId": 1234, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 0}, {"index": 1}]}]})";
inline constexpr uint32_t kWorldId = 1234;

// The host side of the filter callback and of filter events.  Removing is
// done at once; a filter asked for is made once the store's call returned,
// and the store is then told of it, as a host's framework does.
class ServiceHost {
 public:
  // The newest host answers the callback until it goes.
  explicit ServiceHost(Sim::SimHost& host) : mHost(host), mBefore(gActive) { gActive = this; }
  ~ServiceHost() { gActive = mBefore; }
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  static int Callback(const char* vnic, int slot, const void* params, int add) {
    return gActive->asked(vnic, slot, params, add);
  }

  // Makes the filters asked for and tells the store of each: the first
  // failure an event answered, or 0.
  uint32_t deliver(CQrelTarnProtoBuf& store) {
    uint32_t first = 0;
    const std::vector<Wanted> wanted = std::move(mWanted);
    mWanted.clear();
    for (const Wanted& w : wanted) {
      if (findFilter(w.name) != nullptr) continue;
      make(w.index, w.agent, w.slot);
      const uint32_t rc = tell(store, w.name);
      if (first == 0) first = rc;
    }
    return first;
  }

  // The filter as the host makes it: no profile, no rules, no sets.
  void make(uint32_t index, const std::string& agent, int slot) {
    Sim::SimFilter filter;
    filter.name = Sim::defaultFilterName(kWorldId, index, agent, static_cast<uint32_t>(slot));
    filter.agent = agent;
    filter.worldId = kWorldId;
    filter.vmUuid = mHost.state().vms.at(0).uuid;
    filter.vnicIndex = index;
    filter.slot = static_cast<uint32_t>(slot);
    mHost.state().filters.push_back(filter);
  }
  // As the kernel removes a filter: the port's sets stay with its others.
  bool remove(const std::string& name) {
    std::vector<Sim::SimFilter>& filters = mHost.state().filters;
    for (size_t i = 0; i < filters.size(); ++i) {
      if (filters[i].name != name) continue;
      Sim::removeFilter(mHost.state(), i);
      return true;
    }
    return false;
  }
  Sim::SimFilter* findFilter(const std::string& name) {
    for (Sim::SimFilter& f : mHost.state().filters)
      if (f.active && f.name == name) return &f;
    return nullptr;
  }

  // Every filter the kernel lists, as the store's device reads them.
  static std::string Filters(int device) {
    namespace FB = QrelFirewall::FilterListBlock;
    namespace FR = QrelFirewall::FilterRecord;
    uint8_t block[FB::kSize] = {};
    TarnIoctl(device, QrelFirewall::kReqFilterCount, block, FB::kSize);
    std::string records(ByteOrder::LE::get32(block, FB::kCount) * FR::kSize, '\0');
    ByteOrder::LE::put32(block, FB::kBufferSize, static_cast<uint32_t>(records.size()));
    ByteOrder::LE::putPtr(block, FB::kBuffer, records.data());
    TarnIoctl(device, QrelFirewall::kReqFilterList, block, FB::kSize);
    return records;
  }

  // The filter event of a filter the kernel lists.
  static uint32_t tell(CQrelTarnProtoBuf& store, const std::string& name) {
    namespace FR = QrelFirewall::FilterRecord;
    const std::string records = Filters(store.device());
    for (size_t at = 0; at < records.size(); at += FR::kSize) {
      const auto* record = reinterpret_cast<const uint8_t*>(records.data() + at);
      if (ByteOrder::LE::getText(record, FR::kName, FR::kNameWidth) == name)
        return TarnCode(store.handleFilterEvent(record, 0));
    }
    ADD_FAILURE() << "no filter " << name;
    return ~0u;
  }

  bool refuse = false;  // the host refuses every request of the callback
  int refused = 0;      // and how many it refused
  // The filters asked for are made only when the test calls deliver.
  bool deferred = false;
  // Asked for an instance's filter, the host removes that instance's other
  // filters of the vNIC at once (and makes the new one when it delivers).
  bool moves = false;
  std::vector<std::string> log;

 private:
  struct Wanted {
    uint32_t index;
    std::string agent, name;
    int slot;
  };
  int asked(const char* vnic, int slot, const void* params, int add) {
    const std::string id(vnic);
    const uint32_t index = static_cast<uint32_t>(std::stoul(id.substr(id.rfind('.') + 1)));
    const std::string agent = ByteOrder::LE::getText(
        static_cast<const uint8_t*>(params), FilterParams::kInstance, FilterParams::kInstanceWidth);
    const std::string name =
        Sim::defaultFilterName(kWorldId, index, agent, static_cast<uint32_t>(slot));
    log.push_back(std::string(add ? "add " : "remove ") + name);
    if (refuse) {
      ++refused;
      return -1;
    }
    if (add) {
      if (moves) {
        std::vector<std::string> others;
        for (const Sim::SimFilter& f : mHost.state().filters)
          if (f.vnicIndex == index && f.agent == agent) others.push_back(f.name);
        for (const std::string& other : others) remove(other);
      }
      mWanted.push_back({index, agent, name, slot});
    } else {
      // The filter the request names: that instance's on the slot.
      remove(name);
    }
    return 0;
  }

  Sim::SimHost& mHost;
  ServiceHost* mBefore;
  std::vector<Wanted> mWanted;
  static inline ServiceHost* gActive = nullptr;
};

// The store of a daemon on the host, its files under `dir`.
struct TarnDaemon {
  TarnDaemon(ServiceHost& host, const std::string& dir)
      : host(host),
        dir(dir),
        store(Platform::deviceOpen("/dev/qrel", O_RDWR), library(), dir + "/sp.dat") {}
  static FWLibHandle_t library() {
    const char* options[] = {"FWIODeviceName", "/dev/qrel"};
    static const int kToken = 0;
    FWLibHandle_t lib = nullptr;
    EXPECT_EQ(QrelFirewall::OpenLibrary(&kToken, FW_IO_DEVICE, 2, options, &lib), 0);
    return lib;
  }
  // Hands the store every filter, as a host does, then makes the filters it
  // asked for: apply's answer, else the first failure of their events.
  uint32_t apply(int type) {
    const std::string records = ServiceHost::Filters(store.device());
    TarnFilterCfgParams_t params = FilterParams(records);
    params.callback = ServiceHost::Callback;
    const uint32_t rc = TarnCode(store.apply(type, &params));
    const uint32_t events = host.deferred ? 0 : host.deliver(store);
    return rc != 0 ? rc : events;
  }
  // A load that took saves its file, as a daemon does.
  uint32_t instances(const std::string& entries) {
    const uint32_t rc = LoadInstances(store, entries);
    if (rc == 0) {
      EXPECT_EQ(store.save(TARN_CFG_SERVICE_INSTANCE_SET, si().c_str()), TarnStatus::Ok);
    }
    return rc;
  }
  uint32_t profileSet(const std::string& id, const std::string& entries) {
    const uint32_t rc = LoadProfileSet(store, id, entries);
    if (rc == 0) {
      EXPECT_EQ(store.save(TARN_CFG_SERVICE_PROFILE_SET, sps().c_str()), TarnStatus::Ok);
    }
    return rc;
  }
  uint32_t containers(const std::string& containers) {
    const std::string bytes = Encoded<tarn::ContainerSet>("action: REPLACE id: 'cs' " + containers);
    return TarnCode(
        store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  // A daemon's start: the files saved so far, then applies of types 1 and
  // 2; the first failure of the applies.
  uint32_t start() {
    const std::pair<int, std::string> files[] = {{TARN_CFG_CONTAINER_SET, cs()},
                                                 {TARN_CFG_SERVICE_INSTANCE_SET, si()},
                                                 {TARN_CFG_PROFILE_FILE, dir + "/sp.dat"},
                                                 {TARN_CFG_PROFILE_SET_FILE, sps()}};
    for (const auto& [type, path] : files) {
      if (std::filesystem::exists(path)) {
        EXPECT_EQ(store.loadFile(type, path.c_str()), TarnStatus::Ok) << path;
      }
    }
    const uint32_t instances = apply(TARN_CFG_SERVICE_INSTANCE_SET);
    const uint32_t profiles = apply(TARN_CFG_SERVICE_PROFILE_SET);
    return instances != 0 ? instances : profiles;
  }
  std::string cs() const { return dir + "/cs.dat"; }
  std::string si() const { return dir + "/si.dat"; }
  std::string sps() const { return dir + "/sps.dat"; }

  ServiceHost& host;
  std::string dir;
  CQrelTarnProtoBuf store;
};

// A filter's rulesets with their rule ids, and its sets with their members.
inline std::string FirewallText(const Sim::SimFirewall& firewall) {
  std::string text;
  for (const Sim::SimRuleSet& set : firewall.ruleSets) {
    text += " " + set.name + " {";
    for (const Sim::SimRule& rule : set.rules) text += " " + std::to_string(rule.id());
    text += " }";
  }
  for (const Sim::SimAddrSet& set : firewall.addrSets) {
    text += " " + set.name + " {";
    for (const Sim::SimAddress& a : set.addresses) text += " " + Sim::addressToText(a.record);
    text += " }";
  }
  return text;
}

// The kernel finds a port's rulesets and sets in the first filter of its
// instance on the vNIC; null when there is none.
inline const Sim::SimFilter* PortFilter(Sim::SimHost& kernel, uint32_t index,
                                        const std::string& agent) {
  for (const Sim::SimFilter& f : kernel.state().filters)
    if (f.active && f.vnicIndex == index && f.agent == agent) return &f;
  return nullptr;
}

// What the store's claims set up on the kernel (see the opening comment).
inline std::string ClaimedKernel(Sim::SimHost& kernel, const CQrelTarnProtoBuf& store) {
  std::string text;
  for (const auto& [vnicId, vnic] : store.ports()) {
    const uint32_t index = static_cast<uint32_t>(std::stoul(vnicId.substr(vnicId.rfind('.') + 1)));
    std::set<int> slots;
    for (const auto& [id, entry] : vnic->profiles())
      if (entry.slot != 0) slots.insert(entry.slot);
    for (int slot : slots) {
      const CQrelTarnSpPB* preferred = vnic->getPreferredProfile(slot);
      if (preferred == nullptr) continue;
      const std::string& agent = preferred->serviceInstanceId();
      const std::string name =
          Sim::defaultFilterName(kWorldId, index, agent, static_cast<uint32_t>(slot));
      text += vnicId + " slot " + std::to_string(slot) + " prefers " + preferred->id() + ": ";
      const Sim::SimFilter* filter = nullptr;
      for (const Sim::SimFilter& f : kernel.state().filters)
        if (f.active && f.vnicIndex == index && f.name == name) filter = &f;
      text += filter == nullptr ? "no filter" : "runs '" + filter->serviceProfile + "'";
      if (const Sim::SimFilter* port = PortFilter(kernel, index, agent))
        text += FirewallText(port->firewall);
      // The slot is the preferred instance's alone.
      for (const Sim::SimFilter& f : kernel.state().filters)
        if (f.active && f.vnicIndex == index && f.slot == static_cast<uint32_t>(slot) &&
            f.name != name)
          text += ", also " + f.name;
      text += "\n";
    }
  }
  return text;
}

// The address sets the port's rules in force name (its root rulesets').
inline std::set<std::string> SetsNamedInForce(const Sim::SimFirewall& firewall) {
  namespace R = Sim::FirewallRecord;
  std::set<std::string> names;
  for (const Sim::SimRuleSet& set : firewall.ruleSets) {
    if (set.name != firewall.rootLayer3 && set.name != firewall.rootLayer2) continue;
    for (const Sim::SimRule& rule : set.rules) {
      for (size_t at : {R::kRuleSource, R::kRuleDestination}) {
        const uint8_t* address = rule.record.data() + at;
        if (ByteOrder::LE::get16(address, R::kAddressType) == R::kAddrSet)
          names.insert(ByteOrder::LE::getText(address, R::kAddressPayload, R::kAddrSetIdWidth));
      }
    }
  }
  return names;
}

// Every service port of the kernel (a vNIC's filters of one agent), as
// "INDEX AGENT", with the filter that holds its rulesets and sets.
inline std::map<std::string, const Sim::SimFilter*> ServicePorts(Sim::SimHost& kernel) {
  std::map<std::string, const Sim::SimFilter*> ports;
  for (const Sim::SimFilter& f : kernel.state().filters) {
    if (!f.active || f.agent == "ostrel-sfw") continue;
    ports.try_emplace(std::to_string(f.vnicIndex) + " " + f.agent, &f);
  }
  return ports;
}

// What no step may leave on a port, whatever it answered: a set that no
// rule in force names, a rule in force naming a set the port lacks, or a
// root naming a ruleset the port lacks.
inline std::string PortFaults(Sim::SimHost& kernel) {
  std::string text;
  for (const auto& [port, filter] : ServicePorts(kernel)) {
    const Sim::SimFirewall& firewall = filter->firewall;
    const std::set<std::string> named = SetsNamedInForce(firewall);
    for (const Sim::SimAddrSet& set : firewall.addrSets)
      if (!named.count(set.name)) text += port + ": set " + set.name + " without its rule\n";
    for (const std::string& name : named) {
      bool held = false;
      for (const Sim::SimAddrSet& set : firewall.addrSets) held = held || set.name == name;
      if (!held) text += port + ": a rule in force names " + name + ", which it lacks\n";
    }
    for (const std::string& root : {firewall.rootLayer3, firewall.rootLayer2}) {
      bool held = root.empty();
      for (const Sim::SimRuleSet& set : firewall.ruleSets) held = held || set.name == root;
      if (!held) text += port + ": root " + root + ", which it lacks\n";
    }
  }
  return text;
}

// The ports that have rules in force, with the names of their filters.
inline std::map<std::string, std::set<std::string>> RootedPorts(Sim::SimHost& kernel) {
  std::map<std::string, std::set<std::string>> rooted;
  for (const auto& [port, filter] : ServicePorts(kernel)) {
    if (filter->firewall.rootLayer3.empty()) continue;
    for (const Sim::SimFilter& f : kernel.state().filters)
      if (f.active && std::to_string(f.vnicIndex) + " " + f.agent == port)
        rooted[port].insert(f.name);
  }
  return rooted;
}

// A start from the files saved under `dir` on a new kernel: what its claims
// set up.  The running kernel and container service are put back after.
inline std::string RestartedFromFiles(InProcessHost& sim, const std::string& dir) {
  const Sim::HostState running = sim.host.state();
  CQrelFWContainerService::getInstance()->resetForTest();
  sim.host.load(nlohmann::json::parse(kTwoVnicHost));
  std::string text;
  {
    ServiceHost host(sim.host);
    TarnDaemon d(host, dir);
    EXPECT_EQ(d.start(), 0u);
    text = ClaimedKernel(sim.host, d.store);
  }
  sim.host.state() = running;
  CQrelFWContainerService::getInstance()->resetForTest();
  EXPECT_EQ(ContainerService_SetConfigPath((dir + "/cs.dat").c_str()), FW_STATUS_OK);
  if (std::filesystem::exists(dir + "/cs.dat")) {
    ContainerNameSet_t* changed = nullptr;
    EXPECT_EQ(ContainerService_LoadContainerSetFile((dir + "/cs.dat").c_str(), &changed),
              FW_STATUS_OK);
    ContainerService_FreeNameSet(changed);
  }
  return text;
}

// A profile of `instance` whose rule (1 unless given) drops traffic to a
// composite of `members`, bound to `vnics`.
inline std::string DropProfile(const std::string& id, const std::string& instance, int priority,
                               const std::vector<std::string>& members,
                               const std::vector<std::string>& vnics, int rule = 1) {
  std::string to, binding;
  for (const std::string& m : members) to += "addressIds: '" + m + "' ";
  for (const std::string& v : vnics) binding += "switchPort { vnicUuid: '" + v + "' } ";
  return "serviceProfiles { id: '" + id + "' name: 'n' generationNumber: 1 serviceInstanceId: '" +
         instance + "' slotNum: 0 priority: " + std::to_string(priority) + " binding { " + binding +
         "} ruleSets { action: REPLACE id: 'rs-" + id +
         "' name: 'r' generationNumber: 1 rule { id: " + std::to_string(rule) +
         " direction: IN action: DROP " + "ruleLayer: LAYER3 toAddress { " + to + "} } } }";
}

}  // namespace QrelTarn::testing
