// Profile sets loaded one after another before an apply: every vNIC ends
// with what the newest generation of each set binds to it, as a start from
// the files the store then saves would have it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ServiceTest.h"

namespace QrelTarn::testing {
namespace {

// Loads profile sets into a store that already holds two instances, applies them once, and
// compares the resulting vNIC table with an expected text. Each case then saves the sets and loads
// the saved files into a second store, which has to give the same text. Both stores are read
// through one text form, so a case states its outcome once.
constexpr const char* kVnic2 = "00112233-4455-6677-8899-aabbccddeeff.002";

// Which profiles each vNIC holds, on which slot, through which sets.
std::string Bindings(const CQrelTarnProtoBuf& store) {
  std::string text;
  for (const auto& [vnic, state] : store.ports()) {
    // The last three characters tell the vNICs apart: the one ending in ".002" prints as "002:".
    text += vnic.substr(vnic.size() - 3) + ":";
    for (const auto& [profile, entry] : state->profiles()) {
      text += " " + profile + "@" + std::to_string(entry.slot) + "{";
      for (const std::string& set : entry.profileSets) text += set;
      text += "}";
    }
    text += "\n";
  }
  // The store's whole profile list comes last, so a profile that stays in the store shows up even
  // when no vNIC holds it.
  for (const auto& [id, profile] : store.profiles()) text += id + " ";
  return text;
}

TEST(TarnPendingVnics, ThePendingTableFollowsTheNewestGeneration) {
  // These slots are the numbers after "@" below: a profile on si-a reads "@2", one on si-b "@3".
  const std::string bothInstances = InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3);
  const auto set = [](const char* id, const std::string& entries) {
    // Captures by copy, because the returned load runs later from the case table, when the entries
    // passed in are gone.
    return [=](CQrelTarnProtoBuf& store) { return LoadProfileSet(store, id, entries); };
  };
  // Id, instance and priority stay fixed, so two generations built with this differ only in their
  // vNICs.
  const auto spR = [](std::vector<std::string> vnics) {
    return ProfileEntry("sp-r", "si-a", 1, vnics);
  };
  // Loaded last in several cases, so that the set whose generation changed is not the newest load
  // when the apply runs.
  const auto setX = set("set-x", ProfileEntry("sp-x", "si-b", 1, {kVnic2}));
  const struct {
    const char* what;
    std::vector<std::function<uint32_t(CQrelTarnProtoBuf&)>> loads;
    std::string instances;  // as they are at the end
    std::string bindings;
  } cases[] = {
      {"a vNIC the newest generation no longer binds",
       {set("set-r", spR({kVnic0, kVnic1})), set("set-r", spR({kVnic0})), setX},
       bothInstances,
       "000: sp-r@2{set-r}\n002: sp-x@3{set-x}\nsp-r sp-x "},
      {"a set withdrawn",
       {set("set-r", spR({kVnic0, kVnic1})), set("set-r", ""), setX},
       bothInstances,
       "002: sp-x@3{set-x}\nsp-x "},
      {"a vNIC moved to another set",
       {set("set-a", ProfileEntry("sp-a", "si-a", 1, {kVnic1})),
        set("set-a", ProfileEntry("sp-a", "si-a", 1, {kVnic0})),
        set("set-b", ProfileEntry("sp-b", "si-b", 1, {kVnic1}))},
       bothInstances,
       "000: sp-a@2{set-a}\n001: sp-b@3{set-b}\nsp-a sp-b "},
      {"a profile the newest generation no longer lists",
       {set("set-r", spR({kVnic0}) + ProfileEntry("sp-s", "si-b", 1, {kVnic0})),
        set("set-r", spR({kVnic0})), setX},
       bothInstances,
       "000: sp-r@2{set-r}\n002: sp-x@3{set-x}\nsp-r sp-x "},
      {"two sets on one vNIC",
       {set("set-a", ProfileEntry("sp-a", "si-a", 1, {kVnic0})),
        set("set-b", ProfileEntry("sp-b", "si-b", 1, {kVnic0, kVnic1}))},
       bothInstances,
       "000: sp-a@2{set-a} sp-b@3{set-b}\n001: sp-b@3{set-b}\nsp-a sp-b "},
      {"a slot changed between two loads",
       {set("set-r", spR({kVnic0})),
        [](CQrelTarnProtoBuf& store) {
          // Moves si-a from slot 2 to 4 after set-r was loaded and before any apply, so sp-r must
          // end at "@4".
          return LoadInstances(store, InstanceEntry("si-a", 4) + InstanceEntry("si-b", 3));
        },
        setX},
       InstanceEntry("si-a", 4) + InstanceEntry("si-b", 3),
       "000: sp-r@4{set-r}\n002: sp-x@3{set-x}\nsp-r sp-x "},
  };
  // A writable array, since mkdtemp replaces the X characters in place.
  char name[] = "/tmp/tarn-pending-XXXXXX";
  const std::string dir = ::mkdtemp(name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreFixture f(dir + "/sp.dat");
    RecordingDeployer deployer;
    CallbackLog callbacks;
    gCallbackLog = &callbacks;
    ASSERT_EQ(LoadInstances(f.store, bothInstances), 0u);
    for (const auto& load : c.loads) EXPECT_EQ(load(f.store), 0u);
    const std::string noFilters;
    const TarnFilterCfgParams_t params = FilterParams(noFilters);
    EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
    // In the moved vNIC case, set-a first binds kVnic1, then only kVnic0, and set-b takes kVnic1:
    // "001" must list sp-b alone.
    EXPECT_EQ(Bindings(f.store), c.bindings);

    // A start from what it saves holds the same.
    ASSERT_EQ(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir + "/sps.dat").c_str()),
              TarnStatus::Ok);
    StoreFixture g;
    ASSERT_EQ(g.store.loadFile(TARN_CFG_PROFILE_FILE, (dir + "/sp.dat").c_str()), TarnStatus::Ok);
    // Neither file loaded here is an instance file, so the case supplies its final slots.
    ASSERT_EQ(LoadInstances(g.store, c.instances), 0u);
    ASSERT_EQ(g.store.loadFile(TARN_CFG_PROFILE_SET_FILE, (dir + "/sps.dat").c_str()),
              TarnStatus::Ok);
    EXPECT_EQ(Bindings(g.store), c.bindings);
    gCallbackLog = nullptr;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QrelTarn::testing
