// Whatever road a host takes (slot moves and back, profiles withdrawn,
// instances left out, sets deleted and rebound, filters the host removes and
// makes again, kernel faults, a daemon restarted in the middle), the filters
// that profiles claim end as a start from the saved files sets them up, no
// step answers a failure where nothing failed, and no port is left with a
// set without its rule.  The random roads are QrelTarnRandomRoads_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ServiceTest.h"
#include "StringConcatWarning.h"
#include "TarnWorld.h"

namespace QrelTarn::testing {
namespace {

// One step of a row: what it does, what it answers, and what must hold after.
// From a step that leaves the saved files unlike the kernel on purpose (a
// container a profile names deleted, a load not applied yet) to the one that
// ends it, the kernel is not compared with a start from the files.
enum class Files { Keep, Differ, Agree };
struct Step {
  const char* what;
  std::function<uint32_t(World&)> run;
  uint32_t answer = 0;
  std::function<void(World&)> check = nullptr;
  Files files = Files::Keep;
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
Step Contents(const char* what, const std::string& containers, Files files = Files::Keep) {
  return {what,
          [=](World& w) {
            const uint32_t loaded = w.d().containers(containers);
            return loaded != 0 ? loaded : w.d().apply(TARN_CFG_CONTAINER_SET);
          },
          0, nullptr, files};
}
Step Apply(const char* what, int type, Files files = Files::Keep) {
  return {what, [=](World& w) { return w.d().apply(type); }, 0, nullptr, files};
}
Step Check(const char* what, std::function<void(World&)> check) {
  return {what, [](World&) { return 0u; }, 0, check};
}

// Runs the steps; wherever every step so far answered 0, the claimed filters
// are compared with a start from the saved files, and so they are at the end.
void RunSteps(const std::vector<Step>& steps) {
  World w;
  bool clean = true, agree = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const RootedBefore rooted = RootedPorts(w.sim.host);
    EXPECT_EQ(step.run(w), step.answer);
    ExpectPortsSound(w, rooted);
    clean = clean && step.answer == 0;
    if (step.files != Files::Keep) agree = step.files == Files::Agree;
    if (step.check) step.check(w);
    // Filters asked for but not made yet are not what a start sets up.
    if (clean && agree && !w.host.deferred) w.expectAsRestarted(step.what);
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

// The rules a port has in force are the kernel's and the store's record of
// them, not what the store would now put there.  Each row runs on vNIC .000
// with si-a on slot 2: ps0 (priority 6) drops traffic to dst1 = a b c and
// runs; ps1 claims the slot with c and web.
const char* const kSlot2 = "nic-1234-eth0-si-a.2";
const std::string kAbc = "ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.3";

std::vector<Step> Ps0RunsPs1Claims() {
  return {Instances("si-a on 2", InstanceEntry("si-a", 2)),
          Set("ps0 runs", "set-0", On0("ps0", "si-a", 6, kOurs) + InMessage(kAll)),
          Set("ps1 claims", "set-1", On0("ps1", "si-a", 2, kTheirs) + InMessage(kAll))};
}

Step Dst1(const std::string& members) {
  return Check("dst1 in force",
               [=](World& w) { EXPECT_EQ(w.members(0, "si-a", "dst1"), members); });
}
Step Restart(const char* what, uint32_t answer) {
  return {what, [](World& w) { return w.restartDaemon(); }, answer};
}
Step LoadInstances(const char* what, const std::string& entries) {
  return {what, [=](World& w) { return w.d().instances(entries); }, 0, nullptr, Files::Differ};
}

// web deleted, and ps1 raised: the switch is refused, and ps0's rules stay
// in force.  After the steps between, c changed reaches them; then web comes
// back and the retry switches.
std::vector<Step> AfterARefusedSwitch(const std::vector<Step>& between) {
  std::vector<Step> steps = {
      Contents("web deleted", IpContainer("web", "10.0.0.4", "DELETE"), Files::Differ),
      Set("ps1 raised, refused", "set-1", On0("ps1", "si-a", 9, kTheirs), 2)};
  steps.insert(steps.end(), between.begin(), between.end());
  steps.push_back(Dst1("ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.9"));
  steps.push_back(Contents("web back", IpContainer("web", "10.0.0.4"), Files::Agree));
  steps.push_back(Apply("the retry", TARN_CFG_SERVICE_PROFILE_SET));
  return steps;
}

TEST(TarnRestartEquivalence, AContainerChangeReachesTheRulesInForceOnEveryRoad) {
  const std::string webDeleted = IpContainer("web", "10.0.0.4", "DELETE");
  const struct {
    const char* what;
    std::vector<Step> steps;
  } rows[] = {
      {"a load waiting for its apply",
       {{"si-a to 4 loaded",
         [](World& w) {
           w.host.deferred = true;
           return w.d().instances(InstanceEntry("si-a", 4));
         },
         0, nullptr, Files::Differ},
        Contents("a changed", IpContainer("a", "10.0.0.9")),
        Dst1("ip 10.0.0.2 ip 10.0.0.3 ip 10.0.0.9"),
        Apply("si-a to 4 applied, its filter not made yet", TARN_CFG_SERVICE_INSTANCE_SET,
              Files::Agree),
        Contents("b changed", IpContainer("b", "10.0.0.8")),
        Dst1("ip 10.0.0.3 ip 10.0.0.8 ip 10.0.0.9"),
        {"si-a.4 made",
         [](World& w) {
           w.host.deferred = false;
           return w.host.deliver(w.d().store);
         }}}},
      {"a restart while a container the running profile names is missing",
       {Contents("b deleted", IpContainer("b", "10.0.0.2", "DELETE"), Files::Differ),
        Dst1("ip 10.0.0.1 ip 10.0.0.3"), Restart("restarted", 2),
        Contents("b back", IpContainer("b", "10.0.0.2"), Files::Agree), Dst1(kAbc)}},
      {"a refused switch, then its filter's event again",
       AfterARefusedSwitch(
           {{"the event again", [](World& w) { return ServiceHost::tell(w.d().store, kSlot2); }, 2},
            Contents("c changed", IpContainer("c", "10.0.0.9"))})},
      {"a refused switch, then a restart",
       AfterARefusedSwitch(
           {Restart("restarted", 2), Contents("c changed", IpContainer("c", "10.0.0.9"))})},
      {"a refused switch, then a profile set changing a container",
       AfterARefusedSwitch({Set(
           "a set carrying c", "set-y",
           DropProfile("py", "si-c", 1, {"a"}, {}) + InMessage(IpContainer("c", "10.0.0.9")), 2)})},
      {"the same instance set loaded twice before its apply",
       {LoadInstances("si-a to 4", InstanceEntry("si-a", 4)),
        LoadInstances("si-a to 4 again", InstanceEntry("si-a", 4)),
        Apply("instances", TARN_CFG_SERVICE_INSTANCE_SET, Files::Agree),
        Check("si-a.4 runs ps0",
              [](World& w) {
                const Sim::SimFilter* made =
                    w.host.findFilter(Sim::defaultFilterName(kWorldId, 0, "si-a", 4));
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(made->serviceProfile, "ps0");
              })}},
      {"a profile given again under its id with other rules",
       {Contents("web deleted", webDeleted, Files::Differ),
        Set("ps0 given again naming c and web", "set-0", On0("ps0", "si-a", 6, kTheirs), 2),
        Dst1(kAbc), Contents("c changed", IpContainer("c", "10.0.0.9")),
        Dst1("ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.9"),
        Contents("web back", IpContainer("web", "10.0.0.4"), Files::Agree),
        Dst1("ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.9"),
        Apply("the retry", TARN_CFG_SERVICE_PROFILE_SET), Dst1("ip 10.0.0.4 ip 10.0.0.9")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<Step> steps = Ps0RunsPs1Claims();
    steps.insert(steps.end(), row.steps.begin(), row.steps.end());
    RunSteps(steps);
  }
}

// A switch (ps1 raised over ps0) whose library requests the kernel refuses,
// one at a time, at every position: whatever the position, the port holds a
// whole ruleset with the sets of its rules, a container change reaches it,
// and the retry ends as a restart.
TEST(TarnRestartEquivalence, ASwitchRefusedAtAnyStepLeavesAWholeRuleSetInForce) {
  for (uint32_t position = 0;; ++position) {
    SCOPED_TRACE("library request " + std::to_string(position));
    World w;
    for (const Step& step : Ps0RunsPs1Claims()) ASSERT_EQ(step.run(w), 0u) << step.what;
    const RootedBefore rooted = RootedPorts(w.sim.host);
    w.failNext(RequestCatalogue::Firewall::kLibraryMessage, position);
    uint32_t answer = w.d().profileSet("set-1", On0("ps1", "si-a", 9, kTheirs));
    if (answer == 0) answer = w.d().apply(TARN_CFG_SERVICE_PROFILE_SET);
    const bool met = w.sim.host.faults().list().empty();
    w.sim.host.faults().clear();
    ExpectPortsSound(w, rooted);
    if (!met) {
      EXPECT_EQ(answer, 0u);
      w.expectAsRestarted("no request refused");
      break;
    }
    EXPECT_NE(answer, 0u) << "a refused request passed for success";
    ASSERT_EQ(w.d().containers(IpContainer("c", "10.0.0.9")), 0u);
    EXPECT_EQ(w.d().apply(TARN_CFG_CONTAINER_SET), 0u);
    const std::string root = PortFilter(w.sim.host, 0, "si-a")->firewall.rootLayer3;
    EXPECT_EQ(w.members(0, "si-a", "dst1"),
              root == "rs-ps1" ? "ip 10.0.0.4 ip 10.0.0.9" : "ip 10.0.0.1 ip 10.0.0.2 ip 10.0.0.9")
        << "in force: " << root;
    EXPECT_EQ(w.d().apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
    w.expectAsRestarted("the retry");
  }
}

}  // namespace
}  // namespace QrelTarn::testing
