// An apply that did not bring every filter up to date is not forgotten:
// the next apply sends what is still behind again and answers the same
// failure, or deploys it and answers 0; it never answers 0 with a filter
// behind the store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ServiceTest.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn::testing {
namespace {

// Both vNICs carry the slot-2 filter of si-a with sp-a applied.
struct Scene : TwoVnicWebScene {
  // The first apply gives both vNICs a filter that is up to date, so whatever a step sends later
  // comes from that step's own change. A refusal here is reported but does not stop the test.
  Scene() { EXPECT_EQ(apply(TARN_CFG_SERVICE_PROFILE_SET), 0u); }
  uint32_t apply(int type) { return TarnCode(applyType(type)); }
  uint32_t loadSet(const std::string& id, const std::string& entries) {
    return LoadProfileSet(f.store, id, entries);
  }
  // What reached the rule deployer and the filter callback since last asked;
  // a callback as "add .001 3", the vNIC by its index.
  std::vector<std::string> sent() {
    // Deployer events come first and callbacks after them, whatever order they happened in, so an
    // expected list cannot tell how the two kinds interleaved.
    std::vector<std::string> out = deployer.events;
    for (const std::string& call : callbacks.calls) {
      // A call reads "add", the vNIC, then the slot. The part up to the first space is kept, then
      // everything from four characters before the last space: a vNIC name ending in .001 with
      // slot 3 becomes "add .001 3".
      const size_t vnic = call.find(' ') + 1, slot = call.rfind(' ');
      out.push_back(call.substr(0, vnic) + call.substr(slot - 4));
    }
    // Clearing both records makes each answer cover one step only; without it, the next step's
    // list would also hold this one's events.
    deployer.events.clear();
    callbacks.calls.clear();
    return out;
  }
};

// One action with the answer and the traffic it must produce. An empty sent list is a check too:
// nothing may have gone out.
struct Step {
  const char* what;
  std::function<uint32_t(Scene&)> run;
  uint32_t answer;
  std::vector<std::string> sent;
};

// Returns a function, so the apply happens when the step runs against its scene and not while the
// table is being built.
std::function<uint32_t(Scene&)> Apply(int type) {
  return [type](Scene& s) { return s.apply(type); };
}

// Changes what the deployer or the host answers, then applies.
std::function<uint32_t(Scene&)> Apply(int type, std::function<void(Scene&)> change) {
  // Both values are captured by copy because the step runs after this call has returned. What the
  // change sets stays in force for later steps of the case until another change resets it.
  return [type, change](Scene& s) {
    change(s);
    return s.apply(type);
  };
}

const std::vector<std::string> kBothApplied = {"apply rs-a@0", "apply rs-a@1"};
// A refused apply is followed by the rules that were in force put back.
const std::vector<std::string> kBothRefused = {"apply rs-a@0", "restore rs-a@0", "apply rs-a@1",
                                               "restore rs-a@1"};

// WebProfile with another instance and priority.
std::string WebProfileOf(const std::string& id, const std::string& ruleSet,
                         const std::string& instance, int priority) {
  // The edits below rely on the exact text WebProfile writes. If a phrase were not found, replace
  // would be given npos and throw.
  std::string text = WebProfile(id, ruleSet, {kVnic0, kVnic1});
  text.replace(text.find("'si-a'"), 6, "'" + instance + "'");
  // Eleven characters cover "priority: 1" whole, so -1 gives "priority: -1". In the cases below,
  // -1 leaves sp-a on the slot, while 5 takes it for sp-c.
  text.replace(text.find("priority: 1"), 11, "priority: " + std::to_string(priority));
  return text;
}

TEST(TarnApplyRetry, WhatAnApplyCouldNotDeployIsSentAgain) {
  const auto refuseAll = [](Scene& s) { s.deployer.failApply = true; };
  // Undoes all three kinds of refusal, so it can follow any of them.
  const auto takeAll = [](Scene& s) {
    s.deployer.failApply = false;
    s.deployer.failing.clear();
    s.callbacks.answer = 0;
  };
  // Names the vNIC by index: vNIC 0 still takes its rules, and the retry must then reach vNIC 1
  // alone.
  const auto refuseVnic1 = [](Scene& s) { s.deployer.failing = {1}; };
  const auto hostRefuses = [](Scene& s) { s.callbacks.answer = -1; };
  // Loading sends nothing by itself, but it makes both vNICs due again. An apply with no load
  // before it would have nothing to refuse.
  const auto reloadSet = [](Scene& s) {
    return s.loadSet("set-1", WebProfile("sp-a", "rs-a", {kVnic0, kVnic1}));
  };
  // In these steps Apply(1) follows instance loads, Apply(2) profile set loads and Apply(3)
  // container loads. A refused ruleset answers 2, a refused container update 3 and a refused
  // filter callback 11.
  const struct {
    const char* what;
    // Steps build on each other, so their order matters. In the container case vNIC 1 refuses the
    // update, and Apply(2) then sends it the whole ruleset. The container set is still held, so
    // Apply(3) updates both vNICs once more, and only then is it let go: a further Apply(3)
    // answers 3, where Apply(2) with nothing left answers 0.
    std::vector<Step> steps;
  } cases[] = {
      {"a ruleset refused, then taken",
       {{"load", reloadSet, 0, {}},
        {"refused", Apply(2, refuseAll), 2, kBothRefused},
        {"refused again", Apply(2), 2, kBothRefused},
        {"taken", Apply(2, takeAll), 0, kBothApplied},
        {"nothing left", Apply(2), 0, {}}}},
      {"one vNIC's ruleset refused",
       {{"load", reloadSet, 0, {}},
        {"refused", Apply(2, refuseVnic1), 2, {"apply rs-a@0", "apply rs-a@1", "restore rs-a@1"}},
        {"taken", Apply(2, takeAll), 0, {"apply rs-a@1"}}}},
      {"a filter event whose profile is refused",
       {{"refused",
         [](Scene& s) {
           // The event reaches vNIC 0's filter only, so the later apply owes rs-a@0 and must leave
           // vNIC 1 alone.
           s.deployer.failApply = true;
           return TarnCode(
               s.f.store.handleFilterEvent(reinterpret_cast<const uint8_t*>(s.records.data()), 0));
         },
         2,
         {"apply rs-a@0", "restore rs-a@0"}},
        {"taken", Apply(2, takeAll), 0, {"apply rs-a@0"}},
        {"nothing left", Apply(2), 0, {}}}},
      {"a new slot's filter the host does not make, then instances that change no slot",
       {{"slot 3",
         [](Scene& s) { return LoadInstances(s.f.store, InstanceEntry("si-a", 3)); },
         0,
         {}},
        {"refused", Apply(1, hostRefuses), 11, {"add .000 3", "add .001 3"}},
        {"same slot",
         [](Scene& s) { return LoadInstances(s.f.store, InstanceEntry("si-a", 3)); },
         0,
         {}},
        {"made", Apply(1, takeAll), 0, {"add .000 3", "add .001 3"}},
        {"nothing left", Apply(1), 0, {}}}},
      {"a container change one vNIC refuses",
       {{"load", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.9.9.9")); }, 0, {}},
        {"refused", Apply(3, refuseVnic1), 3, {"update rs-a@0 web", "update rs-a@1 web"}},
        {"refused again", Apply(3), 3, {"update rs-a@0 web", "update rs-a@1 web"}},
        {"profile sets refused too", Apply(2), 2, {"apply rs-a@1", "restore rs-a@1"}},
        {"profile sets taken", Apply(2, takeAll), 0, {"apply rs-a@1"}},
        {"containers taken", Apply(3), 0, {"update rs-a@0 web", "update rs-a@1 web"}},
        {"nothing held", Apply(3), 3, {}}}},
      {"two container sets before one apply",
       {{"web", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.9.9.9")); }, 0, {}},
        {"db", [](Scene& s) { return s.loadContainers(IpContainer("db", "10.8.8.8")); }, 0, {}},
        {"both", Apply(3), 0, {"update rs-a@0 db web", "update rs-a@1 db web"}}}},
      {"a refused container set keeps the one held",
       {{"web", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.9.9.9")); }, 0, {}},
        {"refused",
         [](Scene& s) { return s.loadContainers(IpContainer("web", "10.7.7.7", "ADD")); },
         2,
         {}},
        {"web", Apply(3), 0, {"update rs-a@0 web", "update rs-a@1 web"}}}},
      {"a profile set's containers one vNIC refuses",
       {{"set-2 changes web",
         [](Scene& s) {
           // The set changes a container that rs-a uses. The answer is 3, not 2, because the
           // container update failed and not a ruleset; the retry then sends vNIC 1 its whole
           // ruleset instead of repeating the update.
           return s.loadSet("set-2", ProfileEntry("sp-b", "si-a", 1) +
                                         InMessage(IpContainer("web", "10.9.9.9")));
         },
         0,
         {}},
        {"refused", Apply(2, refuseVnic1), 3, {"update rs-a@0 web", "update rs-a@1 web"}},
        {"taken whole", Apply(2, takeAll), 0, {"apply rs-a@1"}},
        {"nothing left", Apply(2), 0, {}}}},
      {"a change refused while another profile claims the slot",
       {{"sp-b claims slot 2",
         [](Scene& s) { return s.loadSet("set-2", WebProfileOf("sp-b", "rs-b", "si-a", -1)); },
         0,
         {}},
        {"sp-a stays", Apply(2), 0, kBothApplied},
        {"load", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.9.9.9")); }, 0, {}},
        {"refused", Apply(3, refuseVnic1), 3, {"update rs-a@0 web", "update rs-a@1 web"}},
        {"taken", Apply(3, takeAll), 0, {"update rs-a@0 web", "update rs-a@1 web"}}}},
      {"a slot taken over by another instance's profile, whose filters are not made yet",
       {{"si-c on slot 2",
         [](Scene& s) {
           // Both instances share slot 2, so the profile with the higher priority decides whose
           // filter the slot carries.
           return LoadInstances(s.f.store, InstanceEntry("si-a", 2) + InstanceEntry("si-c", 2));
         },
         0,
         {}},
        {"sp-c preferred",
         [](Scene& s) { return s.loadSet("set-2", WebProfileOf("sp-c", "rs-c", "si-c", 5)); },
         0,
         {}},
        {"si-a's filters removed",
         Apply(2),
         0,
         {"remove .000 2", "add .000 2", "remove .001 2", "add .001 2"}},
        {"load", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.9.9.9")); }, 0, {}},
        {"no filter to update", Apply(3), 0, {}},
        {"one made",
         [](Scene& s) {
           // Until this event no filter of si-c is known, so the container apply before it had
           // nothing to update and answered 0. Only vNIC 0 gets one here, which is why the last
           // update names rs-c@0 alone.
           const std::string made = FilterRecord("nic-1-eth0-si-c.2", "si-c");
           return TarnCode(
               s.f.store.handleFilterEvent(reinterpret_cast<const uint8_t*>(made.data()), 0));
         },
         0,
         {"apply rs-c@0"}},
        {"load", [](Scene& s) { return s.loadContainers(IpContainer("web", "10.8.8.8")); }, 0, {}},
        {"its filter updated", Apply(3), 0, {"update rs-c@0 web"}}}},
      {"a withdrawn profile's filter the host does not remove",
       {{"withdrawn", [](Scene& s) { return s.loadSet("set-1", ""); }, 0, {}},
        {"refused", Apply(2, hostRefuses), 11, {"remove .000 2", "remove .001 2"}},
        {"removed", Apply(2, takeAll), 0, {"remove .000 2", "remove .001 2"}},
        {"nothing left", Apply(2), 0, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene for each case keeps refusals and held changes from leaking into the next one.
    Scene s;
    // Drops what the setup and the constructor's apply sent, which would otherwise count towards
    // the first step.
    s.sent();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.what);
      // The step has to run before sent() is asked, since that both reads and clears the record. A
      // mismatch does not end the case, so later steps still run.
      EXPECT_EQ(step.run(s), step.answer);
      EXPECT_EQ(s.sent(), step.sent);
    }
  }
}

// Once every vNIC is applied, what no set names any more is gone.
TEST(TarnApplyRetry, AWithdrawnProfileStaysUntilItsFiltersAreOff) {
  Scene s;
  // An empty text for set-1 withdraws sp-a, but the filters stay on until an apply removes them.
  ASSERT_EQ(s.loadSet("set-1", ""), 0u);
  s.callbacks.answer = -1;
  EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), 11u);
  // The refused removal leaves the profile and both ports in the store, so the next apply still
  // has them to work from.
  EXPECT_EQ(s.f.store.profiles().count("sp-a"), 1u) << "its filters still carry it";
  EXPECT_EQ(s.f.store.ports().size(), 2u);
  s.callbacks.answer = 0;
  // No load comes in between: the withdrawal is remembered, and this apply finishes it once the
  // host agrees.
  EXPECT_EQ(s.apply(TARN_CFG_SERVICE_PROFILE_SET), 0u);
  EXPECT_TRUE(s.f.store.profiles().empty());
  EXPECT_TRUE(s.f.store.ports().empty());
}

}  // namespace
}  // namespace QrelTarn::testing
