// Container changes reach each filter for the profile that filter runs.
// Composites are named by rule id, so two profiles that claim one slot may
// each hold a dst1 of other members; whatever order the loads and applies
// come in, the filters end as a start from the saved files sets them up.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../kernel/KernelTest.h"
#include "ServiceTest.h"
#include "StringConcatWarning.h"
#include "TarnHost.h"
#include "model/AddressText.h"
#include "qrelfw/FWContainerService.h"

namespace QrelTarn::testing {
namespace {

// Slot 2 of vNIC .000 is si-a's filter, slot 3 si-b's.
constexpr const char* kHost = R"({"agents": ["ostrel-sfw", "si-a", "si-b"], "vms": [{
  "worldId": 1234, "uuid": "00112233-4455-6677-8899-aabbccddeeff", "vnics": [{"index": 0,
  "filters": [{"agent": "si-a", "slot": 2}, {"agent": "si-b", "slot": 3}]}]}]})";

const std::string kContents = IpContainer("a", "10.0.0.1") + IpContainer("b", "10.0.0.2") +
                              IpContainer("c", "10.0.0.3") + IpContainer("web", "10.0.0.4");

// A profile of `instance` on .000 whose rule 1 drops traffic to a composite
// of `members`.
std::string Profile(const std::string& id, const std::string& instance, int priority,
                    const std::vector<std::string>& members) {
  return DropProfile(id, instance, priority, members, {kVnic0});
}

constexpr const char* kSlot2 = "nic-1234-eth0-si-a.2";

int AcceptFilterRequest(const char*, int, const void*, int) {
  return 0;
}

// What every filter of the host holds: its profile, rulesets and sets.
std::string Kernel(Sim::SimHost& host) {
  std::string text;
  for (const Sim::SimFilter& filter : host.state().filters) {
    text += filter.name + " runs '" + filter.serviceProfile + "':" + FirewallText(filter.firewall) +
            "\n";
  }
  return text;
}

// A store of its own on the in-process host, as a daemon holds it, saving
// its files under `dir`.
struct Daemon {
  Daemon(Sim::SimHost& host, const TempDir& dir)
      : host(host),
        store(Platform::deviceOpen("/dev/qrel", O_RDWR), TarnDaemon::library(), dir / "sp.dat") {}
  // Hands the store every filter, as a host does.
  uint32_t apply(int type) {
    const std::string records = ServiceHost::Filters(store.device());
    TarnFilterCfgParams_t params = FilterParams(records);
    params.callback = AcceptFilterRequest;
    return TarnCode(store.apply(type, &params));
  }
  // The host makes the filter it was asked for, and tells the store.
  uint32_t makeFilter(const std::string& name) {
    for (Sim::SimFilter& filter : host.state().filters)
      if (filter.name == name) filter.active = true;
    return ServiceHost::tell(store, name);
  }
  uint32_t containers(const std::string& containers) {
    const std::string bytes = Encoded<tarn::ContainerSet>("action: REPLACE id: 'cs' " + containers);
    return TarnCode(
        store.loadData(TARN_CFG_CONTAINER_SET, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  Sim::SimHost& host;
  CQrelTarnProtoBuf store;
};

// Instances, profiles, sets and containers as saved, loaded into a new
// store and container service on a new kernel, and applied.
std::string Restarted(InProcessHost& sim, const TempDir& dir) {
  CQrelFWContainerService::getInstance()->resetForTest();
  sim.host.load(nlohmann::json::parse(kHost));
  Daemon d(sim.host, dir);
  EXPECT_EQ(d.store.loadFile(TARN_CFG_CONTAINER_SET, (dir / "cs.dat").c_str()), TarnStatus::Ok);
  EXPECT_EQ(d.store.loadFile(TARN_CFG_SERVICE_INSTANCE_SET, (dir / "si.dat").c_str()),
            TarnStatus::Ok);
  EXPECT_EQ(d.store.loadFile(TARN_CFG_PROFILE_FILE, (dir / "sp.dat").c_str()), TarnStatus::Ok);
  EXPECT_EQ(d.store.loadFile(TARN_CFG_PROFILE_SET_FILE, (dir / "sps.dat").c_str()), TarnStatus::Ok);
  EXPECT_EQ(d.apply(TARN_CFG_SERVICE_INSTANCE_SET), 0u);
  EXPECT_EQ(d.apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
  return Kernel(sim.host);
}

struct Step {
  const char* what;
  std::function<uint32_t(Daemon&)> run;
  bool keepsKernel = false;  // the filters hold after it what they held before
};

Step LoadSet(const char* what, const std::string& id, const std::string& entries,
             bool keepsKernel = true) {
  return {what, [=](Daemon& d) { return LoadProfileSet(d.store, id, entries); }, keepsKernel};
}
Step Containers(const char* what, const std::string& containers) {
  return {what, [=](Daemon& d) { return d.containers(containers); }, true};
}
Step MakeFilter(const std::string& name) {
  return {"filter made", [=](Daemon& d) { return d.makeFilter(name); }};
}
Step Apply(int type, bool keepsKernel = false) {
  return {"apply", [=](Daemon& d) { return d.apply(type); }, keepsKernel};
}

// Sets up instances and profile sets on a new kernel, runs the steps, and
// checks what the filters then hold against a restart from the saved files.
// `later`, a filter the host has not made yet.
void RunAndRestart(const std::vector<std::string>& profileSets, const std::vector<Step>& steps,
                   const std::string& later = "") {
  TempDir dir;
  InProcessHost sim;
  sim.host.load(nlohmann::json::parse(kHost));
  for (Sim::SimFilter& filter : sim.host.state().filters)
    if (filter.name == later) filter.active = false;
  CQrelFWContainerService::getInstance()->resetForTest();
  ASSERT_EQ(ContainerService_SetConfigPath((dir / "cs.dat").c_str()), FW_STATUS_OK);
  {
    Daemon d(sim.host, dir);
    ASSERT_EQ(LoadInstances(d.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)), 0u);
    ASSERT_EQ(d.apply(TARN_CFG_SERVICE_INSTANCE_SET), 0u);
    for (size_t i = 0; i < profileSets.size(); ++i) {
      ASSERT_EQ(LoadProfileSet(d.store, "set-" + std::to_string(i),
                               profileSets[i] + InMessage(kContents)),
                0u);
    }
    ASSERT_EQ(d.apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::string before = Kernel(sim.host);
      EXPECT_EQ(step.run(d), 0u);
      if (step.keepsKernel) {
        EXPECT_EQ(Kernel(sim.host), before);
      }
    }
    ASSERT_EQ(d.store.save(TARN_CFG_SERVICE_INSTANCE_SET, (dir / "si.dat").c_str()),
              TarnStatus::Ok);
    ASSERT_EQ(d.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir / "sps.dat").c_str()),
              TarnStatus::Ok);
  }
  const std::string running = Kernel(sim.host);
  EXPECT_EQ(running, Restarted(sim, dir));
  CQrelFWContainerService::getInstance()->resetForTest();
}

const std::vector<std::string> kTheirs = {"c", "web"}, kOurs = {"a", "b", "c"};

TEST(TarnRunningProfile, ContainerChangesReachOnlyTheProfileASlotsFilterRuns) {
  // Two profiles of si-a claim slot 2; the preferred one's dst1 holds a, b
  // and c, the other's (unless a row says) c and web.
  const struct {
    const char* what;
    std::string preferred, other;
    int preferredPriority, otherPriority;
  } preferences[] = {
      {"preferred by priority", "ps0", "ps1", 6, 2},
      {"preferred by id", "ps1", "ps0", 4, 4},
  };
  for (const auto& p : preferences) {
    const auto other = [&](int priority, const std::vector<std::string>& members) {
      return Profile(p.other, "si-a", priority, members);
    };
    const struct {
      const char* what;
      std::vector<Step> steps;
      std::vector<std::string> otherMembers = kTheirs;
      std::string later = "";
    } rows[] = {
        {"the same contents sent again", {Containers("sent", kContents), Apply(3, true)}},
        {"a member both composites hold changed",
         {Containers("c changed", IpContainer("c", "10.0.0.9")), Apply(3)}},
        {"a member only the other composite holds changed",
         {Containers("web changed", IpContainer("web", "10.0.0.9")), Apply(3, true)}},
        {"a member only the other composite holds deleted",
         {Containers("web deleted", IpContainer("web", "10.0.0.4", "DELETE")), Apply(3, true)}},
        {"a composite both profiles hold alike",
         {Containers("a changed", IpContainer("a", "10.0.0.9")), Apply(3)},
         kOurs},
        {"a profile set of another vNIC sending the contents again",
         {LoadSet("set-x", "set-x", ProfileEntry("px", "si-b", 1, {kVnic1}) + InMessage(kContents)),
          Apply(2, true)}},
        {"the other profile raised before the contents came again",
         {LoadSet("raised", "set-1", other(9, kTheirs)), Containers("sent", kContents),
          Apply(3, true), Apply(2)}},
        {"a filter the host makes after the apply",
         {MakeFilter(kSlot2), Containers("c changed", IpContainer("c", "10.0.0.9")), Apply(3)},
         kTheirs,
         kSlot2},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(p.what) + ": " + row.what);
      RunAndRestart({Profile(p.preferred, "si-a", p.preferredPriority, kOurs),
                     other(p.otherPriority, row.otherMembers)},
                    row.steps, row.later);
    }
  }
}

// Profiles on two slots of one vNIC each keep their own dst1.
TEST(TarnRunningProfile, ProfilesOnTwoSlotsOfOneVnicEachGetTheirOwnSets) {
  RunAndRestart({Profile("ps-a", "si-a", 1, kOurs), Profile("ps-b", "si-b", 1, kTheirs)},
                {Containers("c changed", IpContainer("c", "10.0.0.9")), Apply(3)});
}

// Random profiles on the two slots, and random sequences of container sets,
// new priorities and another vNIC's sets, each ending as a restart from the
// saved files sets the filters up.  A container that a running rule names is
// never deleted here: a restart could not set that rule up.
TEST(TarnRunningProfile, RandomSequencesEndAsARestartFromTheSavedFiles) {
  const std::vector<std::string> names = {"a", "b", "c", "web"};
  for (unsigned seed = 1; seed <= 64; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    struct Claim {
      std::string id, instance;
      std::vector<std::string> members;
    };
    std::vector<Claim> claims(2 + pick(3));
    std::vector<std::string> sets;
    for (size_t i = 0; i < claims.size(); ++i) {
      Claim& claim = claims[i];
      claim.id = "p" + std::to_string(i);
      claim.instance = pick(2) ? "si-a" : "si-b";
      for (const std::string& name : names)
        if (pick(2)) claim.members.push_back(name);
      if (claim.members.empty()) claim.members.push_back("c");
      sets.push_back(Profile(claim.id, claim.instance, 1 + pick(3), claim.members));
    }
    std::vector<Step> steps;
    for (int k = 0, n = 1 + pick(4); k < n; ++k) {
      const int kind = pick(3);
      if (kind == 0) {
        std::string changed;
        for (const std::string& name : names) {
          if (pick(2) == 0) continue;
          const std::string address =
              "10.1." + std::to_string(k) + "." + std::to_string(1 + pick(9));
          changed += IpContainer(name.c_str(), address.c_str());
        }
        steps.push_back(Containers("changed", changed.empty() ? kContents : changed));
        steps.push_back(Apply(3));
      } else if (kind == 1) {
        const size_t i = static_cast<size_t>(pick(static_cast<unsigned>(claims.size())));
        const Claim& claim = claims[i];
        steps.push_back(LoadSet("new priority", "set-" + std::to_string(i),
                                Profile(claim.id, claim.instance, 1 + pick(5), claim.members)));
        if (pick(2)) steps.push_back(Apply(2));
      } else {
        steps.push_back(LoadSet("another vNIC's set", "set-x",
                                ProfileEntry("px", "si-b", 1, {kVnic1}) + InMessage(kContents)));
        steps.push_back(Apply(2));
      }
    }
    steps.push_back(Apply(2));
    RunAndRestart(sets, steps);
  }
}

}  // namespace
}  // namespace QrelTarn::testing
