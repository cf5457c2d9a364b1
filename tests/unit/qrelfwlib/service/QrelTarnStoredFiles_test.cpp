// Saved files written by an earlier build, whose checks were looser: a
// stored profile this build refuses costs only itself; the rest of the
// profile file loads, the sets naming it load without it, and both loads
// answer that something was left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/LogCapture.h"
#include "ServiceTest.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn::testing {
namespace {

// The records of a framed file, each preceded by its length, as the store's
// save writes them.
template <typename Message>
std::string Framed(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    const std::string record = Encoded<Message>(text);
    google::protobuf::io::StringOutputStream stream(&out);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.WriteVarint32(static_cast<uint32_t>(record.size()));
    coded.WriteString(record);
  }
  return out;
}

std::string StoredProfile(const std::string& id, const std::string& instance,
                          const std::string& rules) {
  return "id: '" + id + "' name: 'n' generationNumber: 1 serviceInstanceId: '" + instance +
         "' priority: 1 ruleSets { action: REPLACE id: 'rs-" + id.substr(3) +
         "' name: 'r' generationNumber: 1 " + rules + " }";
}

std::string Rule(int id, const std::string& from, const char* layer = "LAYER3") {
  return "rule { id: " + std::to_string(id) + " direction: IN action: DROP ruleLayer: " + layer +
         " fromAddress { " + from + " } }";
}

std::string StoredSet(const std::string& id, const std::vector<std::string>& profiles,
                      const std::string& vnic) {
  std::string text = "action: CREATE id: '" + id + "' generationNumber: 1 ";
  for (const std::string& profile : profiles) text += "profileIds: '" + profile + "' ";
  return text + "binding { switchPort { vnicUuid: '" + vnic + "' } }";
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a load answers at the entry point, and the text it logs with it.
struct Answer {
  uint32_t code = 0;
  std::string text;
};
Answer Load(CQrelTarnProtoBuf& store, int type, const std::string& path) {
  try {
    return {TarnCode(store.loadFile(type, path.c_str())), ""};
  } catch (const CQrelTarnException& e) {
    return {TarnCode(e.status()), e.what()};
  }
}

std::string Keys(const auto& table) {
  std::string keys;
  for (const auto& [key, value] : table) keys += key + " ";
  return keys;
}

// Which profiles each vNIC holds, through which sets.
std::string Bindings(const CQrelTarnProtoBuf& store) {
  std::string text;
  for (const auto& [vnic, state] : store.ports()) {
    text += vnic.substr(vnic.size() - 3) + ":";
    for (const auto& [profile, entry] : state->profiles()) {
      text += " " + profile + "{";
      for (const std::string& set : entry.profileSets) text += set;
      text += "}";
    }
    text += "\n";
  }
  return text;
}

std::string PrintedSets(const CQrelTarnProtoBuf& store) {
  std::string text;
  store.printProfileSets(CollectText, &text);
  return text;
}

// Four profiles of which the second cannot be made any more; set-1 binds
// it with the first to vNIC 0, set-2 the other two to vNIC 1.
TEST(TarnStoredFiles, AProfileThatCannotBeMadeCostsOnlyItself) {
  const std::string composite = "addressIds: 'web' ipAddress: '10.0.0.9'";
  const struct {
    const char* what;
    std::string rules;
  } cases[] = {
      {"a container named like the composite of rule 1",
       Rule(1, composite) + Rule(2, "addressIds: 'src1'")},
      {"a MAC container named like an address composite",
       Rule(1, composite) + Rule(2, "addressIds: 'src1'", "LAYER2")},
      {"one rule id with two different composites",
       Rule(1, composite) + Rule(1, "addressIds: 'db' ipAddress: '10.0.0.8'")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQrelFWContainerService::getInstance()->resetForTest();
    TempDir dir;
    Write(dir / "sp.dat",
          Framed<tarn::ServiceProfileNormalized>(
              {StoredProfile("sp-1", "si-a", Rule(1, "addressIds: 'web'")),
               StoredProfile("sp-2", "si-b", c.rules), StoredProfile("sp-3", "si-a", ""),
               StoredProfile("sp-4", "si-b", "")}));
    Write(dir / "sps.dat", Framed<tarn::ServiceProfileSetNormalized>(
                               {StoredSet("set-1", {"sp-1", "sp-2"}, kVnic0),
                                StoredSet("set-2", {"sp-3", "sp-4"}, kVnic1)}));
    StoreFixture f(dir / "saved-sp.dat");
    QrelFirewall::testing::LogCapture log;
    const Answer profiles = Load(f.store, TARN_CFG_PROFILE_FILE, dir / "sp.dat");
    EXPECT_EQ(profiles.code, 2u);
    EXPECT_EQ(profiles.text, "SP file loaded without SP sp-2");
    EXPECT_EQ(Keys(f.store.profiles()), "sp-1 sp-3 sp-4 ");
    EXPECT_TRUE(log.contains(
        "[ERROR] SP sp-2 not loaded: Unable to import Ruleset config for rs:rs-2 in SP:sp-2\n"));

    ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)), 0u);
    const Answer sets = Load(f.store, TARN_CFG_PROFILE_SET_FILE, dir / "sps.dat");
    EXPECT_EQ(sets.code, 2u);
    EXPECT_EQ(sets.text, "SP Set file loaded without SP sp-2, which could not be loaded");
    EXPECT_EQ(Keys(f.store.profileSets()), "set-1 set-2 ");
    EXPECT_EQ(Bindings(f.store), "000: sp-1{set-1}\n001: sp-3{set-2} sp-4{set-2}\n");
    EXPECT_TRUE(log.contains(std::string("[WARN] SP Set set-1 loaded without SP sp-2, which could "
                                         "not be loaded: the filters of these VNICs keep what "
                                         "they hold: ") +
                             kVnic0 + "\n"));

    // What was kept is saved, and loads back whole.
    ASSERT_EQ(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir / "saved-sps.dat").c_str()),
              TarnStatus::Ok);
    StoreFixture g;
    EXPECT_EQ(Load(g.store, TARN_CFG_PROFILE_FILE, dir / "saved-sp.dat").code, 0u);
    ASSERT_EQ(LoadInstances(g.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)), 0u);
    EXPECT_EQ(Load(g.store, TARN_CFG_PROFILE_SET_FILE, dir / "saved-sps.dat").code, 0u);
    EXPECT_EQ(PrintedSets(g.store), PrintedSets(f.store));
  }
  CQrelFWContainerService::getInstance()->resetForTest();
}

// A set naming a profile that the profile file never held is refused as
// before, and the sets after it are not read.
TEST(TarnStoredFiles, ASetNamingAProfileNeverStoredIsStillRefused) {
  TempDir dir;
  Write(dir / "sp.dat",
        Framed<tarn::ServiceProfileNormalized>({StoredProfile("sp-1", "si-a", "")}));
  Write(dir / "sps.dat",
        Framed<tarn::ServiceProfileSetNormalized>({StoredSet("set-1", {"sp-1"}, kVnic0),
                                                   StoredSet("set-2", {"sp-1", "sp-9"}, kVnic1),
                                                   StoredSet("set-3", {"sp-1"}, kVnic1)}));
  StoreFixture f;
  ASSERT_EQ(Load(f.store, TARN_CFG_PROFILE_FILE, dir / "sp.dat").code, 0u);
  const Answer sets = Load(f.store, TARN_CFG_PROFILE_SET_FILE, dir / "sps.dat");
  EXPECT_EQ(sets.code, 2u);
  EXPECT_EQ(sets.text, "PB validation failed for SP Set : set-2");
  EXPECT_EQ(Keys(f.store.profileSets()), "set-1 ");
}

// The apply after such a start deploys what was kept and leaves the filter
// of the profile left out as it is.
TEST(TarnStoredFiles, TheFilterOfAProfileLeftOutKeepsWhatItHolds) {
  CQrelFWContainerService::getInstance()->resetForTest();
  TempDir dir;
  Write(dir / "sp.dat", Framed<tarn::ServiceProfileNormalized>(
                            {StoredProfile("sp-1", "si-a", ""),
                             StoredProfile("sp-2", "si-b",
                                           Rule(1, "addressIds: 'web' ipAddress: '10.0.0.9'") +
                                               Rule(2, "addressIds: 'src1'"))}));
  Write(dir / "sps.dat",
        Framed<tarn::ServiceProfileSetNormalized>({StoredSet("set-1", {"sp-1", "sp-2"}, kVnic0)}));
  StoreFixture f;
  RecordingDeployer deployer;
  CallbackLog callbacks;
  gCallbackLog = &callbacks;
  ASSERT_EQ(Load(f.store, TARN_CFG_PROFILE_FILE, dir / "sp.dat").code, 2u);
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)), 0u);
  ASSERT_EQ(Load(f.store, TARN_CFG_PROFILE_SET_FILE, dir / "sps.dat").code, 2u);
  const std::string records = FilterRecord("nic-1-eth0-si-a.2", "si-a", 0, "sp-1") +
                              FilterRecord("nic-1-eth0-si-b.3", "si-b", 0, "sp-2");
  const TarnFilterCfgParams_t params = FilterParams(records);
  EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
  EXPECT_EQ(deployer.events, std::vector<std::string>{"apply rs-1@0"});
  EXPECT_EQ(callbacks.calls, std::vector<std::string>{}) << "the filter of sp-2 stays";
  gCallbackLog = nullptr;
  CQrelFWContainerService::getInstance()->resetForTest();
}

}  // namespace
}  // namespace QrelTarn::testing
