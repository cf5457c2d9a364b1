// Whatever road a host takes (slot moves and back, profiles withdrawn,
// instances left out, sets deleted and rebound, filters the host removes and
// makes again, kernel faults, a daemon restarted in the middle), the filters
// that profiles claim end as a start from the saved files sets them up, and
// no step answers a failure where nothing failed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ServiceTest.h"
#include "StringConcatWarning.h"
#include "TarnHost.h"

namespace QrelTarn::testing {
namespace {

const std::map<std::string, std::string> kFirstContents = {
    {"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.3"}, {"web", "10.0.0.4"}};

std::string Containers(const std::map<std::string, std::string>& contents) {
  std::string text;
  for (const auto& [name, address] : contents) text += IpContainer(name.c_str(), address.c_str());
  return text;
}

// A host with its kernel, its daemon, and the daemon's files.
struct World {
  World() {
    sim.host.load(nlohmann::json::parse(kTwoVnicHost));
    startContainerService();
    daemon = std::make_unique<TarnDaemon>(host, dir.path);
  }
  ~World() {
    daemon.reset();
    CQrelFWContainerService::getInstance()->resetForTest();
  }
  void startContainerService() {
    CQrelFWContainerService::getInstance()->resetForTest();
    EXPECT_EQ(ContainerService_SetConfigPath((dir / "cs.dat").c_str()), FW_STATUS_OK);
  }
  // The daemon stops and starts again from its files, on the same kernel.
  uint32_t restartDaemon() {
    daemon.reset();
    startContainerService();
    daemon = std::make_unique<TarnDaemon>(host, dir.path);
    return daemon->start();
  }
  TarnDaemon& d() { return *daemon; }
  // The running kernel against a start from the saved files on a new one.
  void expectAsRestarted(const std::string& when) {
    SCOPED_TRACE(when);
    const std::string running = ClaimedKernel(sim.host, daemon->store);
    EXPECT_EQ(running, RestartedFromFiles(sim, dir.path));
  }
  // The members of a set that instance's port holds on vNIC `index`.
  std::string members(uint32_t index, const std::string& agent, const std::string& set) {
    const Sim::SimFilter* port = PortFilter(sim.host, index, agent);
    if (port == nullptr) return "no filter";
    for (const Sim::SimAddrSet& s : port->firewall.addrSets) {
      if (s.name != set) continue;
      std::string text;
      for (const Sim::SimAddress& a : s.addresses)
        text += (text.empty() ? "" : " ") + Sim::addressToText(a.record);
      return text;
    }
    return "none";
  }
  std::string ruleSets(uint32_t index, const std::string& agent) {
    const Sim::SimFilter* port = PortFilter(sim.host, index, agent);
    if (port == nullptr) return "no filter";
    std::string text;
    for (const Sim::SimRuleSet& s : port->firewall.ruleSets)
      text += (text.empty() ? "" : " ") + s.name;
    return text;
  }
  void failNext(uint32_t request, uint32_t skip = 0) {
    sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, request, Sim::FaultKind::Errno,
                                     EIO, 1, std::nullopt, skip});
  }

  TempDir dir;
  InProcessHost sim;
  ServiceHost host{sim.host};
  std::unique_ptr<TarnDaemon> daemon;
};

// One step of a row: what it does, what it answers, and what must hold after.
struct Step {
  const char* what;
  std::function<uint32_t(World&)> run;
  uint32_t answer = 0;
  std::function<void(World&)> check = nullptr;
};

Step Instances(const char* what, const std::string& entries, uint32_t answer = 0) {
  return {what,
          [=](World& w) {
            const uint32_t loaded = w.d().instances(entries);
            return loaded != 0 ? loaded : w.d().apply(TARN_CFG_SERVICE_INSTANCE_SET);
          },
          answer};
}
Step Set(const char* what, const std::string& id, const std::string& entries, uint32_t answer = 0,
         std::function<void(World&)> before = nullptr) {
  return {what,
          [=](World& w) {
            const uint32_t loaded = w.d().profileSet(id, entries);
            if (before) before(w);
            return loaded != 0 ? loaded : w.d().apply(TARN_CFG_SERVICE_PROFILE_SET);
          },
          answer};
}
Step Contents(const char* what, const std::string& containers) {
  return {what, [=](World& w) {
            const uint32_t loaded = w.d().containers(containers);
            return loaded != 0 ? loaded : w.d().apply(TARN_CFG_CONTAINER_SET);
          }};
}
Step Apply(const char* what, int type) {
  return {what, [=](World& w) { return w.d().apply(type); }};
}
Step Check(const char* what, std::function<void(World&)> check) {
  return {what, [](World&) { return 0u; }, 0, check};
}

// Runs the steps; wherever every step so far answered 0, the claimed filters
// are compared with a start from the saved files, and so they are at the end.
void RunSteps(const std::vector<Step>& steps) {
  World w;
  bool clean = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.run(w), step.answer);
    clean = clean && step.answer == 0;
    if (step.check) step.check(w);
    // Filters asked for but not made yet are not what a start sets up.
    if (clean && !w.host.deferred) w.expectAsRestarted(step.what);
  }
  w.expectAsRestarted("the end");
}

const std::vector<std::string> kOurs = {"a", "b", "c"}, kTheirs = {"c", "web"};
const std::string kAll = Containers(kFirstContents);

std::string On0(const std::string& id, const std::string& instance, int priority,
                const std::vector<std::string>& members) {
  return DropProfile(id, instance, priority, members, {kVnic0});
}

TEST(TarnRestartEquivalence, FiltersThatProfilesClaimEndAsARestartSetsThemUp) {
  const auto ours = [](World& w) {
    EXPECT_EQ(w.members(0, "si-a", "dst1"), "ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.3");
  };
  const auto refuseProfiles = [](World& w) { w.failNext(kReqApplyProfile); };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } rows[] = {
      {"an instance moved to another slot and back, then another profile preferred",
       {Instances("si-a on 2", InstanceEntry("si-a", 2)),
        Set("ps0 runs", "set-0", On0("ps0", "si-a", 6, kOurs) + InMessage(kAll)),
        Set("ps1 claims", "set-1", On0("ps1", "si-a", 2, kTheirs) + InMessage(kAll)),
        Instances("si-a to 4", InstanceEntry("si-a", 4)),
        Instances("si-a back to 2", InstanceEntry("si-a", 2)),
        Set("ps1 raised", "set-1", On0("ps1", "si-a", 9, kTheirs)),
        Contents("the contents again", kAll)}},
      {"a moved instance's profile withdrawn",
       {Instances("si-a on 2, si-b on 3", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)),
        Set("pa and pb", "set-a", On0("pa", "si-a", 1, kOurs) + InMessage(kAll)),
        Set("pb", "set-b", On0("pb", "si-b", 1, kTheirs) + InMessage(kAll)),
        Set("px on .001", "set-x", DropProfile("px", "si-a", 1, {"c"}, {kVnic1})),
        Instances("si-b to 5", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 5)),
        Set("pb withdrawn", "set-b", ""), Contents("c changed", IpContainer("c", "10.0.0.9")),
        Set("a set changing a container .001 uses", "set-y",
            DropProfile("py", "si-c", 1, {"web"}, {}) + InMessage(IpContainer("c", "10.0.0.8")))}},
      {"the kernel refuses the profile request of a switch",
       {Instances("si-a on 2", InstanceEntry("si-a", 2)),
        Set("ps0 runs", "set-0", On0("ps0", "si-a", 6, kOurs) + InMessage(kAll)),
        Set("ps1 claims", "set-1", On0("ps1", "si-a", 2, kTheirs) + InMessage(kAll)),
        Set("ps1 raised, refused", "set-1", On0("ps1", "si-a", 9, kTheirs), 8, refuseProfiles),
        Contents("the contents again", kAll), Check("ps0's dst1", ours),
        Contents("c changed", IpContainer("c", "10.0.0.9")),
        Check("ps0's dst1 with c",
              [](World& w) {
                EXPECT_EQ(w.members(0, "si-a", "dst1"), "ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.9");
              }),
        Apply("the retry", TARN_CFG_SERVICE_PROFILE_SET)}},
      {"a switch to a profile naming a container not held",
       {Instances("si-a on 2", InstanceEntry("si-a", 2)),
        Set("p0 runs", "set-0", On0("p0", "si-a", 3, {"a"}) + InMessage(kAll)),
        Set("p4 claims", "set-4", On0("p4", "si-a", 2, {"a", "b"}) + InMessage(kAll)),
        Contents("b deleted", IpContainer("b", "10.0.0.2", "DELETE")),
        Set("p0 lowered", "set-0", On0("p0", "si-a", 1, {"a"}), 2),
        Check("p0's rule and set stay",
              [](World& w) {
                EXPECT_EQ(w.ruleSets(0, "si-a"), "rs-p0_L2 rs-p0");
                EXPECT_EQ(w.members(0, "si-a", "a"), "ip 10.0.0.1");
                EXPECT_EQ(w.members(0, "si-a", "dst1"), "none");
              }),
        Contents("b back", IpContainer("b", "10.0.0.2")),
        Check("still p0's alone",
              [](World& w) {
                EXPECT_EQ(w.ruleSets(0, "si-a"), "rs-p0_L2 rs-p0");
                EXPECT_EQ(w.members(0, "si-a", "dst1"), "none");
              }),
        Apply("the retry", TARN_CFG_SERVICE_PROFILE_SET)}},
      {"a container deleted and sent again while a profile naming it waits to be preferred",
       {Instances("si-a on 2", InstanceEntry("si-a", 2)),
        Set("p0 runs", "set-0", On0("p0", "si-a", 3, {"a"}) + InMessage(kAll)),
        Set("p4 claims", "set-4", On0("p4", "si-a", 2, {"a", "b"}) + InMessage(kAll)),
        Contents("b deleted", IpContainer("b", "10.0.0.2", "DELETE")),
        Contents("b sent again", IpContainer("b", "10.0.0.7")),
        Set("p4 raised", "set-4", On0("p4", "si-a", 5, {"a", "b"}))}},
      {"an instance left out while a profile of it runs",
       {Instances("si-a on 2, si-b on 3", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)),
        Set("set-r", "set-r",
            On0("ps0", "si-a", 4, kOurs) + On0("pb", "si-b", 1, kTheirs) + InMessage(kAll)),
        Set("set-s", "set-s", On0("pt0", "si-a", 7, kTheirs) + InMessage(kAll)),
        Instances("si-a left out", InstanceEntry("si-b", 3)), Set("set-r deleted", "set-r", ""),
        Apply("profile sets", TARN_CFG_SERVICE_PROFILE_SET),
        Apply("instances", TARN_CFG_SERVICE_INSTANCE_SET),
        Instances("si-a back", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3))}},
      {"an update while an instance left out, its filter removed",
       {Instances("si-a on 2, si-b on 3", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)),
        Set("set-r", "set-r",
            On0("ps0", "si-a", 4, kOurs) + On0("pb", "si-b", 1, kTheirs) + InMessage(kAll)),
        Instances("si-a left out", InstanceEntry("si-b", 3)),
        {"the host removes si-a's filter",
         [](World& w) {
           return w.host.remove(Sim::defaultFilterName(kWorldId, 0, "si-a", 2)) ? 0u : 1u;
         }},
        Contents("c changed", IpContainer("c", "10.0.0.9")),
        Contents("c changed again", IpContainer("c", "10.0.0.8"))}},
      {"an instance moved onto the slot of another's filter, whose profile is gone",
       {Instances("si-a on 4, si-b on 3", InstanceEntry("si-a", 4) + InstanceEntry("si-b", 3)),
        Set("q0 runs on 4", "set-q", On0("q0", "si-a", 1, kOurs) + InMessage(kAll)),
        Set("pb runs on 3", "set-b", On0("pb", "si-b", 1, kTheirs) + InMessage(kAll)),
        Instances("si-a to 2", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)),
        Set("q0 withdrawn", "set-q", ""),
        Instances("si-b to 4", InstanceEntry("si-a", 2) + InstanceEntry("si-b", 4))}},
      {"a slot move whose old filter the host removes before it makes the new one",
       {Instances("si-a on 2", InstanceEntry("si-a", 2)),
        Set("pa runs", "set-a", On0("pa", "si-a", 1, kOurs) + InMessage(kAll)),
        {"the host moves filters",
         [](World& w) {
           w.host.moves = w.host.deferred = true;
           return 0u;
         }},
        Instances("si-a to 4", InstanceEntry("si-a", 4)),
        Contents("c changed", IpContainer("c", "10.0.0.9")),
        Set("a set carrying containers", "set-y",
            DropProfile("py", "si-b", 1, {"web"}, {kVnic1}) +
                InMessage(IpContainer("c", "10.0.0.8"))),
        {"the new filter made",
         [](World& w) {
           w.host.deferred = false;
           return w.host.deliver(w.d().store);
         }}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunSteps(row.steps);
  }
}

// The configuration a random sequence gives the store, as messages.
struct Configuration {
  struct Profile {
    std::string id, instance;
    int priority;
    std::vector<std::string> members;
  };
  std::map<std::string, int> instances;  // held, with their slots
  std::map<std::string, int> slotBefore;
  std::map<std::string, std::vector<Profile>> sets;
  std::map<std::string, std::vector<std::string>> bindings;
  std::vector<Profile> withdrawn;
  std::map<std::string, std::string> contents = kFirstContents;

  std::string instanceEntries() const {
    std::string text;
    for (const auto& [id, slot] : instances) text += InstanceEntry(id, slot);
    return text;
  }
  std::string setEntries(const std::string& id) const {
    std::string text;
    for (const Profile& p : sets.at(id))
      text += DropProfile(p.id, p.instance, p.priority, p.members, bindings.at(id));
    return text.empty() ? text : text + InMessage(Containers(contents));
  }
};

// One road a host takes, with the apply that takes it to the kernel.
class RandomRoads {
 public:
  RandomRoads(unsigned seed, World& w) : mRandom(seed), w(w) {}

  int pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }
  template <typename T>
  T& any(std::vector<T>& v) {
    return v[static_cast<size_t>(pick(static_cast<int>(v.size())))];
  }

  void setUp() {
    const std::vector<std::string> instances = {"si-a", "si-b", "si-c"};
    c.instances = {{"si-a", 2}, {"si-b", 3}};
    if (pick(2)) c.instances["si-c"] = 4;
    const int profiles = 2 + pick(3);
    for (int i = 0; i < profiles; ++i) {
      const std::string set = "set-" + std::to_string(pick(2));
      if (!c.bindings.count(set)) c.bindings[set] = vnics();
      c.sets[set].push_back(profile("p" + std::to_string(i), instances[pick(3)]));
    }
    EXPECT_EQ(w.d().instances(c.instanceEntries()), 0u);
    EXPECT_EQ(w.d().apply(TARN_CFG_SERVICE_INSTANCE_SET), 0u);
    for (const auto& [id, profiles] : c.sets) EXPECT_EQ(w.d().profileSet(id, c.setEntries(id)), 0u);
    EXPECT_EQ(w.d().apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
  }

  // One road; what it answered.
  uint32_t road(std::string& what) {
    switch (pick(12)) {
      case 0: {
        what = "containers changed";
        std::string changed;
        for (auto& [name, address] : c.contents) {
          if (pick(2)) continue;
          address = "10.1." + std::to_string(pick(9)) + "." + std::to_string(1 + pick(9));
          changed += IpContainer(name.c_str(), address.c_str());
        }
        return loaded(w.d().containers(changed.empty() ? Containers(c.contents) : changed),
                      TARN_CFG_CONTAINER_SET);
      }
      case 1: {
        what = "a new priority";
        const std::string set = anySet();
        if (set.empty()) return 0;
        any(c.sets[set]).priority = 1 + pick(6);
        return sendSet(set);
      }
      case 2: {
        what = "a profile withdrawn";
        const std::string set = anySet();
        if (set.empty()) return 0;
        auto& profiles = c.sets[set];
        const size_t i = static_cast<size_t>(pick(static_cast<int>(profiles.size())));
        c.withdrawn.push_back(profiles[i]);
        profiles.erase(profiles.begin() + static_cast<long>(i));
        return sendSet(set);
      }
      case 3: {
        what = "a profile given again";
        const std::string set = "set-" + std::to_string(pick(3));
        if (!c.bindings.count(set)) c.bindings[set] = vnics();
        Configuration::Profile p = c.withdrawn.empty()
                                       ? profile("q" + std::to_string(mFresh++), "si-a")
                                       : c.withdrawn.back();
        if (!c.withdrawn.empty()) c.withdrawn.pop_back();
        if (given(p.id)) return 0;
        c.sets[set].push_back(p);
        return sendSet(set);
      }
      case 4: {
        what = "a profile set deleted";
        const std::string set = anySet();
        if (set.empty()) return 0;
        for (const auto& p : c.sets[set]) c.withdrawn.push_back(p);
        c.sets[set].clear();
        return sendSet(set);
      }
      case 5: {
        what = "a set bound to other vNICs";
        const std::string set = anySet();
        if (set.empty()) return 0;
        c.bindings[set] = vnics();
        return sendSet(set);
      }
      case 6: {
        what = "the instance set given new slots";
        for (auto& [id, slot] : c.instances) {
          c.slotBefore[id] = slot;
          slot = 2 + pick(4);
        }
        return sendInstances();
      }
      case 7: {
        what = "an instance on another slot";
        std::vector<std::string> held;
        for (const auto& [id, slot] : c.instances) held.push_back(id);
        if (held.empty()) return 0;
        const std::string id = any(held);
        const int before = c.instances[id];
        const bool back = pick(2) && c.slotBefore.count(id);
        c.instances[id] = back ? c.slotBefore[id] : 2 + pick(4);
        if (back) what = "an instance back on its slot";
        c.slotBefore[id] = before;
        return sendInstances();
      }
      case 8: {
        what = "an instance left out";
        if (c.instances.empty()) return 0;
        auto it = c.instances.begin();
        std::advance(it, pick(static_cast<int>(c.instances.size())));
        c.slotBefore[it->first] = it->second;
        c.instances.erase(it);
        return sendInstances();
      }
      case 9: {
        what = "an instance added again";
        for (const std::string id : {"si-a", "si-b", "si-c"}) {
          if (c.instances.count(id)) continue;
          c.instances[id] = c.slotBefore.count(id) ? c.slotBefore[id] : 2 + pick(4);
          return sendInstances();
        }
        return 0;
      }
      case 10: {
        what = "the host removes a filter and makes it again";
        // A filter that a profile claims: the host's own are no one's to
        // set up again.
        std::vector<std::string> running;
        for (const auto& [vnicId, vnic] : w.d().store.ports()) {
          const uint32_t index = vnicId.back() == '1' ? 1 : 0;
          for (const auto& [id, entry] : vnic->profiles()) {
            const CQrelTarnSpPB* preferred = vnic->getPreferredProfile(entry.slot);
            if (entry.slot == 0 || preferred == nullptr) continue;
            const std::string name = Sim::defaultFilterName(
                kWorldId, index, preferred->serviceInstanceId(), static_cast<uint32_t>(entry.slot));
            if (w.host.findFilter(name) != nullptr) running.push_back(name);
          }
        }
        if (running.empty()) return 0;
        const std::string name = any(running);
        Sim::SimFilter filter = *w.host.findFilter(name);
        w.host.remove(name);
        w.host.make(filter.vnicIndex, filter.agent, static_cast<int>(filter.slot));
        return ServiceHost::tell(w.d().store, name);
      }
      default:
        what = "the daemon restarted";
        return w.restartDaemon();
    }
  }

  // Kernel faults on any request of the store, and the host refusing filters.
  void fault() {
    const uint32_t requests[] = {kReqApplyInstance, kReqDeleteInstance,
                                 kReqApplyProfile,  kReqRemoveProfile,
                                 kReqFilterFlags,   RequestCatalogue::Firewall::kLibraryMessage};
    const int kind = pick(7);
    if (kind == 6) {
      w.host.refuse = true;
      return;
    }
    w.failNext(requests[kind], static_cast<uint32_t>(pick(3)));
  }
  // Whether the fault injected was met; no fault is left for the next road.
  bool faultMet() {
    const bool met = (w.host.refuse && w.host.refused > 0) ||
                     (!w.host.refuse && w.sim.host.faults().list().empty());
    w.sim.host.faults().clear();
    w.host.refuse = false;
    w.host.refused = 0;
    return met;
  }
  // The applies that bring every filter up to date after a failure.
  void retry() {
    EXPECT_EQ(w.d().apply(TARN_CFG_SERVICE_INSTANCE_SET), 0u);
    EXPECT_EQ(w.d().apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
    if (mHeld) {
      EXPECT_EQ(w.d().apply(TARN_CFG_CONTAINER_SET), 0u);
    }
    mHeld = false;
  }

 private:
  std::vector<std::string> vnics() {
    switch (pick(4)) {
      case 0:
        return {kVnic1};
      case 1:
        return {kVnic0, kVnic1};
      default:
        return {kVnic0};
    }
  }
  Configuration::Profile profile(const std::string& id, const std::string& instance) {
    std::vector<std::string> members;
    for (const auto& [name, address] : kFirstContents)
      if (pick(2)) members.push_back(name);
    if (members.empty()) members.push_back("c");
    return {id, instance, 1 + pick(4), members};
  }
  bool given(const std::string& id) const {
    for (const auto& [set, profiles] : c.sets)
      for (const auto& p : profiles)
        if (p.id == id) return true;
    return false;
  }
  std::string anySet() {
    std::vector<std::string> sets;
    for (const auto& [id, profiles] : c.sets)
      if (!profiles.empty()) sets.push_back(id);
    return sets.empty() ? "" : any(sets);
  }
  uint32_t loaded(uint32_t rc, int type) {
    if (rc != 0) return rc;
    const uint32_t applied = w.d().apply(type);
    if (type == TARN_CFG_CONTAINER_SET) mHeld = applied != 0;
    return applied;
  }
  uint32_t sendSet(const std::string& id) {
    return loaded(w.d().profileSet(id, c.setEntries(id)), TARN_CFG_SERVICE_PROFILE_SET);
  }
  uint32_t sendInstances() {
    return loaded(w.d().instances(c.instanceEntries()), TARN_CFG_SERVICE_INSTANCE_SET);
  }

  std::mt19937 mRandom;
  World& w;
  Configuration c;
  bool mHeld = false;
  int mFresh = 0;
};

// Random configurations and roads, some with a kernel fault or a host that
// refuses filters.  After every road where nothing failed so far, and after
// the retries that follow a failure, the claimed filters are what a start
// from the saved files sets up; a road without a fault answers 0.
TEST(TarnRestartEquivalence, RandomRoadsEndAsARestartFromTheSavedFiles) {
  for (unsigned seed = 1; seed <= 32; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    World w;
    RandomRoads roads(seed, w);
    roads.setUp();
    for (int k = 0, n = 4 + roads.pick(5); k < n; ++k) {
      const bool faulty = roads.pick(4) == 0;
      if (faulty) roads.fault();
      std::string what;
      const uint32_t answer = roads.road(what);
      const bool met = roads.faultMet();
      SCOPED_TRACE(std::to_string(k) + ": " + what + (faulty ? " (fault)" : ""));
      if (answer != 0) {
        EXPECT_TRUE(faulty && met) << "answered " << answer << " where nothing failed";
        roads.retry();
      }
      w.expectAsRestarted("after the road");
    }
    roads.retry();
    w.expectAsRestarted("the end");
  }
}

}  // namespace
}  // namespace QrelTarn::testing
