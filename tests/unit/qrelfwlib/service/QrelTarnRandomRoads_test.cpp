// Random configurations and random roads through them, as a host takes
// them: containers changed, deleted and given back; profiles given new
// priorities, withdrawn, given again, given again with other rules; sets
// deleted and bound to other vNICs; instances moved, left out and added
// again; loads repeated, or left waiting for their apply; filters the host
// makes again and filter events sent again; the daemon restarted, between a
// refused step and its retry too.  One road in four carries a kernel fault at
// any request position, or a host refusing its callback.
//
// After every road, whatever it answered, no port holds a set without its
// rule and no port that had rules in force is left without.  A road without
// a fault answers 0 while every container a profile names is held and no
// instance set waits for its apply (an apply of profile sets meanwhile may
// ask a filter for an instance the kernel does not hold yet).  Whenever
// nothing waits for its apply and every profile can be applied, the sets in
// force hold what their rules name, and the claimed filters are what a start
// from the saved files sets up, after the retries that follow a failure; and
// the sets in force hold what their rules name after every container change
// that answered 0, a refused profile waiting or not.
//
// The seeds are 1 to 32; TARN_RANDOM_SEEDS=FIRST-LAST runs others, and
// TARN_RANDOM_TRACE=1 prints each road, its answer and the store's log.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ServiceTest.h"
#include "StringConcatWarning.h"
#include "TarnWorld.h"
#include "model/FirewallRecords.h"
#include "support/QrelFWLog.h"

namespace QrelTarn::testing {
namespace {

// The configuration a random sequence gives the store, as messages.  Each
// version of a profile's rules has a rule id of its own, so that the kernel's
// rules in force tell which version a port took.
struct Configuration {
  struct Profile {
    std::string id, instance;
    int priority;
    int rule;
    std::vector<std::string> members;
  };
  std::map<std::string, int> instances;  // held, with their slots
  std::map<std::string, int> slotBefore;
  std::map<std::string, std::vector<Profile>> sets;
  std::map<std::string, std::vector<std::string>> bindings;
  std::vector<Profile> withdrawn;
  std::map<std::string, std::string> contents = kFirstContents;  // held
  std::map<std::string, std::string> deleted;                    // and what they held
  std::map<int, std::vector<std::string>> rules;                 // every version's members
  std::map<int, std::string> ruleOf;                             // and whose it is

  std::string instanceEntries() const {
    std::string text;
    for (const auto& [id, slot] : instances) text += InstanceEntry(id, slot);
    return text;
  }
  std::string setEntries(const std::string& id) const {
    std::string text;
    for (const Profile& p : sets.at(id))
      text += DropProfile(p.id, p.instance, p.priority, p.members, bindings.at(id), p.rule);
    return text.empty() ? text : text + InMessage(Containers(contents));
  }
  // Whether every profile given can be applied: none names a container deleted.
  bool applicable() const {
    for (const auto& [set, profiles] : sets)
      for (const Profile& p : profiles)
        for (const std::string& m : p.members)
          if (deleted.count(m)) return false;
    return true;
  }
};

// The sets of every port's rules in force hold the contents of the
// containers those rules name, as the versions given name them.  The ports
// are those of the vNICs that profile sets bind, running a profile given:
// a filter the host left on a vNIC that none binds any more, or running a
// profile withdrawn, keeps what it holds.
void ExpectSetsOfRulesInForce(World& w, const Configuration& c) {
  namespace R = Sim::FirewallRecord;
  std::set<std::string> givenProfiles;
  for (const auto& [set, profiles] : c.sets)
    for (const Configuration::Profile& p : profiles) givenProfiles.insert(p.id);
  for (const auto& [port, filter] : ServicePorts(w.sim.host)) {
    const std::string vnic = filter->vnicIndex == 0 ? kVnic0 : kVnic1;
    if (!w.d().store.ports().count(vnic)) continue;
    const Sim::SimFirewall& firewall = filter->firewall;
    for (const Sim::SimRuleSet& set : firewall.ruleSets) {
      if (set.name != firewall.rootLayer3) continue;
      for (const Sim::SimRule& rule : set.rules) {
        const uint8_t* to = rule.record.data() + R::kRuleDestination;
        if (ByteOrder::LE::get16(to, R::kAddressType) != R::kAddrSet) continue;
        const std::string name = ByteOrder::LE::getText(to, R::kAddressPayload, R::kAddrSetIdWidth);
        auto version = c.rules.find(static_cast<int>(rule.id()));
        if (version == c.rules.end()) {
          ADD_FAILURE() << port << ": rule " << rule.id() << " was never given";
          continue;
        }
        if (!givenProfiles.count(c.ruleOf.at(version->first))) continue;
        std::set<std::string> expected;
        for (const std::string& m : version->second)
          if (c.contents.count(m)) expected.insert("ip " + c.contents.at(m));
        std::string want;
        for (const std::string& a : expected) want += (want.empty() ? "" : " ") + a;
        EXPECT_EQ(w.members(filter->vnicIndex, filter->agent, name), want)
            << port << " " << name << " of rule " << rule.id();
      }
    }
  }
}

class RandomRoads {
 public:
  RandomRoads(unsigned seed, World& w) : mRandom(seed), w(w) {}

  int pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }
  template <typename T>
  T& any(std::vector<T>& v) {
    return v[static_cast<size_t>(pick(static_cast<int>(v.size())))];
  }
  template <typename Map>
  typename Map::iterator anyOf(Map& m) {
    return std::next(m.begin(), pick(static_cast<int>(m.size())));
  }
  const Configuration& configuration() const { return c; }
  // A load of this sequence waits for its apply.
  bool waiting() const { return !mWaiting.empty(); }
  // An instance set waits: the kernel may not hold an instance that profile
  // sets applied meanwhile give a filter, and refuse its profile.
  bool instancesWaiting() const { return mWaiting.count(TARN_CFG_SERVICE_INSTANCE_SET) != 0; }
  // The port ("INDEX AGENT") whose filter the host made again on this road.
  std::string takeRemade() { return std::exchange(mRemade, ""); }
  // Whether this road applied a container change that every port took.
  bool takeContainersTaken() { return std::exchange(mContainersTaken, false); }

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
    switch (pick(19)) {
      case 0: {
        what = "containers changed";
        std::string changed;
        for (auto& [name, address] : c.contents) {
          if (pick(2)) continue;
          address = "10.1." + std::to_string(pick(9)) + "." + std::to_string(1 + pick(9));
          changed += IpContainer(name.c_str(), address.c_str());
        }
        return containers(changed.empty() ? Containers(c.contents) : changed);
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
        auto it = anyOf(c.instances);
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
        const std::string name = anyClaimedFilter();
        if (name.empty()) return 0;
        Sim::SimFilter filter = *w.host.findFilter(name);
        w.host.remove(name);
        w.host.make(filter.vnicIndex, filter.agent, static_cast<int>(filter.slot));
        // The port holds what the kernel keeps of it: nothing, when that
        // was its only filter.
        mRemade = std::to_string(filter.vnicIndex) + " " + filter.agent;
        return ServiceHost::tell(w.d().store, name);
      }
      case 11: {
        what = "a filter's event sent again";
        const std::string name = anyClaimedFilter();
        return name.empty() ? 0 : ServiceHost::tell(w.d().store, name);
      }
      case 12: {
        // One a profile names: the container service keeps only those.
        what = "a container deleted";
        std::set<std::string> named;
        for (const auto& [set, profiles] : c.sets)
          for (const Configuration::Profile& p : profiles)
            for (const std::string& m : p.members)
              if (c.contents.count(m)) named.insert(m);
        if (named.size() < 2) return 0;
        std::vector<std::string> names(named.begin(), named.end());
        const std::string name = any(names);
        c.deleted[name] = c.contents.at(name);
        c.contents.erase(name);
        return containers(IpContainer(name.c_str(), c.deleted[name].c_str(), "DELETE"));
      }
      case 13: {
        what = "a container given back";
        if (c.deleted.empty()) return 0;
        auto it = anyOf(c.deleted);
        c.contents[it->first] = it->second;
        const std::string back = IpContainer(it->first.c_str(), it->second.c_str());
        c.deleted.erase(it);
        return containers(back);
      }
      case 14: {
        what = "a profile given again under its id with other rules";
        const std::string set = anySet();
        if (set.empty()) return 0;
        Configuration::Profile& p = any(c.sets[set]);
        p.members = members();
        p.rule = newRule(p.id, p.members);
        return sendSet(set);
      }
      case 15: {
        what = "the last load sent again";
        if (mLast.empty()) return 0;
        return mLast == "instances" ? sendInstances() : sendSet(mLast);
      }
      case 16: {
        what = "the loads waiting applied";
        return applyWaiting();
      }
      case 17: {
        what = "the next load waits for its apply";
        mDefer = true;
        return 0;
      }
      default:
        what = "the daemon restarted";
        return restart();
    }
  }

  // Every container deleted comes back: the configuration can be applied.
  uint32_t giveBackAll() {
    if (c.deleted.empty()) return 0;
    std::string back;
    for (const auto& [name, address] : c.deleted) {
      back += IpContainer(name.c_str(), address.c_str());
      c.contents[name] = address;
    }
    c.deleted.clear();
    return containers(back);
  }

  // The daemon starts again from its files: what was waiting is applied.
  uint32_t restart() {
    mWaiting.clear();
    mHeld = false;
    return w.restartDaemon();
  }

  // Kernel faults on any request of the store, the library requests of a
  // switch at any position, and the host refusing filters.
  void fault() {
    const uint32_t requests[] = {kReqApplyInstance, kReqDeleteInstance,
                                 kReqApplyProfile,  kReqRemoveProfile,
                                 kReqFilterFlags,   RequestCatalogue::Firewall::kLibraryMessage};
    const int kind = pick(7);
    if (kind == 6) {
      w.host.refuse = true;
      return;
    }
    const bool library = requests[kind] == RequestCatalogue::Firewall::kLibraryMessage;
    w.failNext(requests[kind], static_cast<uint32_t>(pick(library ? 24 : 3)));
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
  // The applies that bring every filter up to date after a failure: 0 each
  // once every profile can be applied.
  void retry() {
    applyWaiting();
    const bool applicable = c.applicable();
    const uint32_t instances = w.d().apply(TARN_CFG_SERVICE_INSTANCE_SET);
    const uint32_t profiles = w.d().apply(TARN_CFG_SERVICE_PROFILE_SET);
    const uint32_t contents = mHeld ? w.d().apply(TARN_CFG_CONTAINER_SET) : 0;
    if (applicable) {
      EXPECT_EQ(instances, 0u);
      EXPECT_EQ(profiles, 0u);
      EXPECT_EQ(contents, 0u);
      mHeld = false;
    }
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
  std::vector<std::string> members() {
    std::vector<std::string> out;
    for (const auto& [name, address] : kFirstContents)
      if (pick(2) && !c.deleted.count(name)) out.push_back(name);
    if (out.empty()) out.push_back(c.contents.begin()->first);
    return out;
  }
  int newRule(const std::string& profile, const std::vector<std::string>& members) {
    c.rules[mNextRule] = members;
    c.ruleOf[mNextRule] = profile;
    return mNextRule++;
  }
  Configuration::Profile profile(const std::string& id, const std::string& instance) {
    std::vector<std::string> m = members();
    const int rule = newRule(id, m);
    return {id, instance, 1 + pick(4), rule, m};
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
  // A filter that a profile claims: the host's own are no one's to set up.
  std::string anyClaimedFilter() {
    std::vector<std::string> claimed;
    for (const auto& [vnicId, vnic] : w.d().store.ports()) {
      const uint32_t index = vnicId.back() == '1' ? 1 : 0;
      for (const auto& [id, entry] : vnic->profiles()) {
        const CQrelTarnSpPB* preferred = vnic->getPreferredProfile(entry.slot);
        if (entry.slot == 0 || preferred == nullptr) continue;
        const std::string name = Sim::defaultFilterName(
            kWorldId, index, preferred->serviceInstanceId(), static_cast<uint32_t>(entry.slot));
        if (w.host.findFilter(name) != nullptr) claimed.push_back(name);
      }
    }
    return claimed.empty() ? "" : any(claimed);
  }
  uint32_t containers(const std::string& text) {
    const uint32_t rc = w.d().containers(text);
    if (rc != 0) return rc;
    const uint32_t applied = w.d().apply(TARN_CFG_CONTAINER_SET);
    mHeld = applied != 0;
    mContainersTaken = applied == 0;
    return applied;
  }
  // A load, then its apply unless it is to wait.
  uint32_t loaded(uint32_t rc, int type) {
    if (rc != 0) return rc;
    if (mDefer) {
      mDefer = false;
      mWaiting.insert(type);
      return 0;
    }
    mWaiting.erase(type);
    return w.d().apply(type);
  }
  uint32_t applyWaiting() {
    uint32_t first = 0;
    for (int type : std::set<int>(mWaiting)) {
      const uint32_t rc = w.d().apply(type);
      if (first == 0) first = rc;
    }
    mWaiting.clear();
    return first;
  }
  uint32_t sendSet(const std::string& id) {
    mLast = id;
    return loaded(w.d().profileSet(id, c.setEntries(id)), TARN_CFG_SERVICE_PROFILE_SET);
  }
  uint32_t sendInstances() {
    mLast = "instances";
    return loaded(w.d().instances(c.instanceEntries()), TARN_CFG_SERVICE_INSTANCE_SET);
  }

  std::mt19937 mRandom;
  World& w;
  Configuration c;
  bool mHeld = false;  // an apply of type 3 left names held
  bool mDefer = false;
  std::set<int> mWaiting;
  std::string mLast;
  std::string mRemade;
  bool mContainersTaken = false;
  int mFresh = 0;
  int mNextRule = 1;
};

std::pair<unsigned, unsigned> Seeds() {
  const char* range = std::getenv("TARN_RANDOM_SEEDS");
  unsigned first = 1, last = 32;
  if (range != nullptr && std::sscanf(range, "%u-%u", &first, &last) != 2) {
    ADD_FAILURE() << "TARN_RANDOM_SEEDS is FIRST-LAST, not " << range;
  }
  return {first, last};
}

void PrintLogLine(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
}

TEST(TarnRandomRoads, EveryRoadLeavesPortsSoundAndEndsAsARestartFromTheSavedFiles) {
  const auto [first, last] = Seeds();
  const bool trace = std::getenv("TARN_RANDOM_TRACE") != nullptr;
  if (trace) QrelFirewall::SetLogHooks(PrintLogLine, PrintLogLine);
  for (unsigned seed = first; seed <= last; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    World w;
    RandomRoads roads(seed, w);
    roads.setUp();
    bool behind = false;  // a road failed, and no retry has answered 0 since
    bool waitedBefore = false;
    for (int k = 0, n = 4 + roads.pick(7); k < n; ++k) {
      const bool faulty = roads.pick(4) == 0;
      if (faulty) roads.fault();
      std::string what;
      RootedBefore rooted = RootedPorts(w.sim.host);
      const uint32_t answer = roads.road(what);
      const bool met = roads.faultMet();
      rooted.erase(roads.takeRemade());
      SCOPED_TRACE(std::to_string(k) + ": " + what + (faulty ? " (fault)" : ""));
      if (trace)
        std::fprintf(stderr, "== seed %u road %d: %s%s answered %u\n", seed, k, what.c_str(),
                     faulty ? (met ? " (fault met)" : " (fault not met)") : "", answer);
      ExpectPortsSound(w, rooted);
      // An apply of a container change that answered 0 took it, and every
      // change held before, to the rules in force of every port, whether
      // or not a refused profile waits for its retry.
      if (roads.takeContainersTaken()) ExpectSetsOfRulesInForce(w, roads.configuration());
      const bool applicable = roads.configuration().applicable();
      const bool instancesWaited = roads.instancesWaiting() || waitedBefore;
      waitedBefore = roads.instancesWaiting();
      if (answer != 0) {
        EXPECT_TRUE((faulty && met) || !applicable || instancesWaited)
            << "answered " << answer << " where nothing failed";
        // A daemon may stop between a refused step and its retry.
        if (roads.pick(3) == 0) {
          const RootedBefore before = RootedPorts(w.sim.host);
          const uint32_t started = roads.restart();
          EXPECT_TRUE(started == 0 || !applicable) << "the restart answered " << started;
          ExpectPortsSound(w, before);
        }
        behind = true;
      }
      if (behind && applicable) {
        const RootedBefore before = RootedPorts(w.sim.host);
        roads.retry();
        ExpectPortsSound(w, before);
        behind = false;
      }
      if (!behind && applicable && !roads.waiting()) {
        ExpectSetsOfRulesInForce(w, roads.configuration());
        w.expectAsRestarted("after the road");
      }
    }
    // The faults end: what was deleted comes back, and the retries bring
    // every filter up to date.
    roads.giveBackAll();
    roads.retry();
    ExpectSetsOfRulesInForce(w, roads.configuration());
    w.expectAsRestarted("the end");
  }
  if (trace) QrelFirewall::SetLogHooks(nullptr, nullptr);
}

}  // namespace
}  // namespace QrelTarn::testing
