// The store used from two threads at once.  A host process may load, apply,
// save, print and dispatch filter events from different threads; each pair of
// operations below runs side by side for some hundreds of rounds, and the
// operations keep changing the tables (ports and profiles come and go, slots
// and held messages change), so an operation that walks a table or a held
// message while the other frees part of it is reported by the sanitizers of
// the test build.  Also run under ThreadSanitizer (see the report of this
// change).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "ServiceTest.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWLog.h"

namespace QrelTarn::testing {
namespace {

constexpr int kRounds = 200;
// Enough entries in each table that one thread's walk over it overlaps the
// other's changes.
constexpr int kMany = 8;

std::string Vnic(int index) {
  char id[64];
  std::snprintf(id, sizeof id, "00112233-4455-6677-8899-aabbccddeeff.%03d", index);
  return id;
}

std::vector<std::string> Vnics(int first, int count) {
  std::vector<std::string> out;
  for (int i = first; i < first + count; ++i) out.push_back(Vnic(i));
  return out;
}

void Quiet(const char*, va_list) {}

// The log lines of some thousand rounds would only slow the test down.
class QuietLog {
 public:
  QuietLog() { QrelFirewall::SetLogHooks(Quiet, Quiet); }
  ~QuietLog() { QrelFirewall::SetLogHooks(nullptr, nullptr); }
};

std::string Framed(const std::string& message) {
  return static_cast<char>(message.size()) + message;
}

// A store on the recording device, seeded with a port that no operation
// takes away (vNIC 0, bound by set-0), and the messages and files that the
// operations take in turn.
class Scene {
 public:
  Scene() : store(f.store) {
    std::string many, fileInstances, fileProfiles, fileProfileIds;
    for (int i = 0; i < kMany; ++i) {
      const std::string n = std::to_string(i);
      many += InstanceEntry("si-" + n, 10 + i);
      fileInstances += InstanceEntry("si-f" + n, 40 + i);
      fileProfiles += Framed(Encoded<tarn::ServiceProfileNormalized>(
          "id: 'sp-f" + n + "' name: 'n' generationNumber: 1 serviceInstanceId: 'si-a'"));
      fileProfileIds += "profileIds: 'sp-f" + n + "' ";
    }
    std::string fileBinding;
    for (const std::string& vnic : Vnics(1, kMany))
      fileBinding += "switchPort { vnicUuid: '" + vnic + "' } ";

    // Set 0 brings the numbered instances; set 1 changes si-a's slot (every
    // port is refreshed and, at apply, reconciled) and leaves out the others
    // and those of the file (the next apply deletes them).
    instanceSets[0] = Encoded<tarn::ServiceInstanceSet>(
        "action: CREATE id: 'siset' generationNumber: 1 " + InstanceEntry("si-a", 4) + many);
    instanceSets[1] = Encoded<tarn::ServiceInstanceSet>(
        "action: CREATE id: 'siset' generationNumber: 1 " + InstanceEntry("si-a", 6));
    // The set shrinks from many vNICs to one and drops a profile: ports and a
    // profile become stale in turn.
    profileSets[0] = Encoded<tarn::ServiceProfileSet>(
        ProfileSetText("set-t", ProfileEntry("sp-b", "si-a", 2, Vnics(1, kMany)) +
                                    ProfileEntry("sp-c", "si-a", 3, Vnics(1, kMany))));
    profileSets[1] = Encoded<tarn::ServiceProfileSet>(
        ProfileSetText("set-t", ProfileEntry("sp-b", "si-a", 2, {Vnic(1)})));
    // Withdraws the file's set: its profiles and ports go at the next apply.
    withdrawFileSet = Encoded<tarn::ServiceProfileSet>(ProfileSetText("fs", ""));
    containerSet = Encoded<tarn::ContainerSet>(
        "action: REPLACE id: 'cs' container { type: IPSET action: REPLACE id: 'web' "
        "generationNumber: 1 address: '10.0.0.1' }");

    std::ofstream(instanceFile, std::ios::binary) << Encoded<tarn::ServiceInstanceSet>(
        "action: CREATE id: 'fsi' generationNumber: 1 " + fileInstances);
    std::ofstream(profileFile, std::ios::binary) << fileProfiles;
    std::ofstream(profileSetFile, std::ios::binary)
        << Framed(Encoded<tarn::ServiceProfileSetNormalized>(
               "action: UPDATE id: 'fs' generationNumber: 1 " + fileProfileIds + "binding { " +
               fileBinding + "}"));

    params = FilterParams(filterRecord);
    params.callback = [](const char*, int, const void*, int) { return 0; };
    CQrelFWContainerService::getInstance()->resetForTest();
    EXPECT_EQ(LoadInstances(store, InstanceEntry("si-a", 4)), 0u);
    EXPECT_EQ(LoadProfileSet(store, "set-0", ProfileEntry("sp-a", "si-a", 1, {kVnic0})), 0u);
    EXPECT_EQ(store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
  }
  ~Scene() {
    CQrelFWContainerService::getInstance()->resetForTest();
    std::filesystem::remove_all(dir);
  }

  std::string dir = MakeDir();
  std::string instanceFile = dir + "/si-file.dat", profileFile = dir + "/sp-file.dat",
              profileSetFile = dir + "/sps-file.dat";
  StoreFixture f{dir + "/qrel_SP.dat"};
  CQrelTarnProtoBuf& store;
  RecordingDeployer deployer;
  std::string filterRecord = FilterRecord("nic-1-eth0-si-a.6", "si-a");
  TarnFilterCfgParams_t params{};
  std::string instanceSets[2], profileSets[2], withdrawFileSet, containerSet;

 private:
  // Saves sync the file and its folder: in memory where there is such a
  // folder, so that some hundred saves cost no disk waits.
  static std::string MakeDir() {
    char inMemory[] = "/dev/shm/tarn-threads-XXXXXX";
    if (const char* made = ::mkdtemp(inMemory)) return made;
    char name[] = "/tmp/tarn-threads-XXXXXX";
    return ::mkdtemp(name);
  }
};

// Refusals (a duplicate from a file loaded twice, a save with nothing held)
// are expected in some rounds; only their being safe matters here.
void Load(Scene& s, int type, const std::string& bytes) {
  try {
    s.store.loadData(type, bytes.data(), static_cast<uint32_t>(bytes.size()));
  } catch (const CQrelTarnException&) {
  }
}

void LoadFile(Scene& s, int type, const std::string& path) {
  try {
    s.store.loadFile(type, path.c_str());
  } catch (const CQrelTarnException&) {
  }
}

using Step = std::function<void(Scene&, int round)>;

const Step kImportInstances = [](Scene& s, int round) {
  Load(s, TARN_CFG_SERVICE_INSTANCE_SET, s.instanceSets[round % 2]);
};
const Step kApply1 = [](Scene& s, int) { s.store.apply(TARN_CFG_SERVICE_INSTANCE_SET, &s.params); };
const Step kLoadProfileSet = [](Scene& s, int round) {
  Load(s, TARN_CFG_SERVICE_PROFILE_SET, s.profileSets[round % 2]);
};
const Step kApply2 = [](Scene& s, int) { s.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &s.params); };
const Step kFilterEvent = [](Scene& s, int) {
  s.store.handleFilterEvent(reinterpret_cast<const uint8_t*>(s.filterRecord.data()), 0);
};
const Step kPrint1 = [](Scene& s, int) {
  std::string text;
  s.store.printInstances(CollectText, &text);
};
const Step kPrint2 = [](Scene& s, int) {
  std::string text;
  s.store.printProfileSets(CollectText, &text);
};
const Step kSave1 = [](Scene& s, int) {
  s.store.save(TARN_CFG_SERVICE_INSTANCE_SET, (s.dir + "/si.dat").c_str());
};
const Step kSave2 = [](Scene& s, int) {
  s.store.save(TARN_CFG_SERVICE_PROFILE_SET, (s.dir + "/sps.dat").c_str());
};
const Step kReimportHeld = [](Scene& s, int) {
  s.store.importConfig(TARN_CFG_SERVICE_INSTANCE_SET);
  s.store.importConfig(TARN_CFG_SERVICE_PROFILE_SET);
};
const Step kLoadFile1 = [](Scene& s, int) {
  LoadFile(s, TARN_CFG_SERVICE_INSTANCE_SET, s.instanceFile);
};
const Step kLoadFile5 = [](Scene& s, int) { LoadFile(s, TARN_CFG_PROFILE_FILE, s.profileFile); };
const Step kLoadFile4 = [](Scene& s, int) {
  LoadFile(s, TARN_CFG_PROFILE_SET_FILE, s.profileSetFile);
};
const Step kWithdrawFileSet = [](Scene& s, int) {
  Load(s, TARN_CFG_SERVICE_PROFILE_SET, s.withdrawFileSet);
};
const Step kLoadContainers = [](Scene& s, int) { Load(s, TARN_CFG_CONTAINER_SET, s.containerSet); };
const Step kApply3 = [](Scene& s, int) { s.store.apply(TARN_CFG_CONTAINER_SET, &s.params); };

// One side of a pair: its steps in order, every round.
struct Side {
  std::vector<Step> steps;
  void run(Scene& s, int round) const {
    for (const Step& step : steps) step(s, round);
  }
};

struct Pair {
  const char* name;
  Side first, second;
};

// A pair prints as its name, not as the bytes of its steps.
void PrintTo(const Pair& pair, std::ostream* os) {
  *os << pair.name;
}

// An apply has something to do every round when its side first feeds it: an
// instance-set import (Import) before apply 1, a profile-set load (Load)
// before apply 2.
const Pair kPairs[] = {
    {"ImportAndApply1_LoadAndApply2", {{kImportInstances, kApply1}}, {{kLoadProfileSet, kApply2}}},
    {"InstanceSetImport_LoadAndApply2", {{kImportInstances}}, {{kLoadProfileSet, kApply2}}},
    {"InstanceSetImport_FilterEvent", {{kImportInstances}}, {{kFilterEvent}}},
    {"InstanceSetImport_Apply1", {{kImportInstances}}, {{kApply1}}},
    {"Print1_ImportAndApply1", {{kPrint1}}, {{kImportInstances, kApply1}}},
    {"Print2_LoadAndApply2", {{kPrint2}}, {{kLoadProfileSet, kApply2}}},
    {"ProfileSetLoad_ProfileSetLoad", {{kLoadProfileSet}}, {{kLoadProfileSet}}},
    {"FilterEvent_LoadAndApply2", {{kFilterEvent}}, {{kLoadProfileSet, kApply2}}},
    {"FileLoad5_Apply2", {{kLoadFile5}}, {{kApply2}}},
    {"FileLoads5And4_WithdrawAndApply2", {{kLoadFile5, kLoadFile4}}, {{kWithdrawFileSet, kApply2}}},
    {"FileLoad1_ImportAndApply1", {{kLoadFile1}}, {{kImportInstances, kApply1}}},
    {"Save1_InstanceSetImport", {{kSave1}}, {{kImportInstances}}},
    {"Save2_ProfileSetLoad", {{kSave2}}, {{kLoadProfileSet}}},
    {"Save2_LoadReimportAndApply2", {{kSave2}}, {{kLoadProfileSet, kReimportHeld, kApply2}}},
    {"ContainerSetLoadAndApply3_Twice", {{kLoadContainers, kApply3}}, {{kLoadContainers, kApply3}}},
};

class TarnStoreThreads : public ::testing::TestWithParam<Pair> {};

TEST_P(TarnStoreThreads, SideBySide) {
  const Pair& pair = GetParam();
  QuietLog quiet;
  Scene scene;
  // Each thread has its own round count: the two sides alternate their
  // messages out of step.
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) pair.second.run(scene, i + 1);
  });
  for (int i = 0; i < kRounds; ++i) pair.first.run(scene, i);
  other.join();

  // Whatever the interleaving, the store still takes a profile set and
  // applies it, and the port that no operation touches is still there.
  EXPECT_EQ(LoadProfileSet(scene.store, "set-t", ProfileEntry("sp-b", "si-a", 2, {Vnic(1)})), 0u);
  EXPECT_EQ(scene.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &scene.params), TarnStatus::Ok);
  EXPECT_EQ(scene.store.ports().count(kVnic0), 1u);
  EXPECT_EQ(scene.store.ports().count(Vnic(1)), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TarnStoreThreads, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace QrelTarn::testing

namespace QrelTarn::testing {
namespace {

// First calls: the process has no store yet, and two threads' first calls
// into the interface meet.  Each row runs many rounds on a fresh store; both
// threads wait for each other before their call, so that the two make the
// store at the same moment as often as the machine allows.  Whatever the
// order, both calls land in the one store.
constexpr int kFirstCallRounds = 50;

struct FirstCallScene {
  FirstCallScene() {
    std::ofstream(instanceFile, std::ios::binary) << Encoded<tarn::ServiceInstanceSet>(
        "action: CREATE id: 'fsi' generationNumber: 1 " + InstanceEntry("si-f", 7));
    std::ofstream(profileFile, std::ios::binary) << Framed(Encoded<tarn::ServiceProfileNormalized>(
        "id: 'sp-f' name: 'n' generationNumber: 1 serviceInstanceId: 'si-f'"));
    params.callback = [](const char*, int, const void*, int) { return 0; };
  }
  ~FirstCallScene() { std::filesystem::remove_all(dir); }

  static std::string MakeDir() {
    char name[] = "/tmp/tarn-first-XXXXXX";
    return ::mkdtemp(name);
  }

  std::string dir = MakeDir();
  std::string instanceFile = dir + "/si-file.dat", profileFile = dir + "/sp-file.dat";
  std::string instanceSet = Encoded<tarn::ServiceInstanceSet>(
      "action: CREATE id: 'siset' generationNumber: 1 " + InstanceEntry("si-a", 4));
  std::string profileSets[2] = {Encoded<tarn::ServiceProfileSet>(ProfileSetText(
                                    "set-a", ProfileEntry("sp-a", "si-a", 1, {Vnic(1)}))),
                                Encoded<tarn::ServiceProfileSet>(ProfileSetText(
                                    "set-b", ProfileEntry("sp-b", "si-a", 2, {Vnic(2)})))};
  std::string containerSet = Encoded<tarn::ContainerSet>(
      "action: REPLACE id: 'cs' container { type: IPSET action: REPLACE id: 'web' "
      "generationNumber: 1 address: '10.0.0.1' }");
  std::string filterRecord = FilterRecord("nic-1-eth0-si-a.4", "si-a");
  std::string noFilters;
  TarnFilterCfgParams_t params = FilterParams(noFilters);
};

using FirstCall = std::function<uint32_t(FirstCallScene&)>;

uint32_t LoadData(int type, const std::string& bytes) {
  return QrelTarn_LoadConfigData(type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

const FirstCall kDataInstances = [](FirstCallScene& s) {
  return LoadData(TARN_CFG_SERVICE_INSTANCE_SET, s.instanceSet);
};
const FirstCall kDataProfileSetA = [](FirstCallScene& s) {
  return LoadData(TARN_CFG_SERVICE_PROFILE_SET, s.profileSets[0]);
};
const FirstCall kDataProfileSetB = [](FirstCallScene& s) {
  return LoadData(TARN_CFG_SERVICE_PROFILE_SET, s.profileSets[1]);
};
const FirstCall kDataContainers = [](FirstCallScene& s) {
  return LoadData(TARN_CFG_CONTAINER_SET, s.containerSet);
};
const FirstCall kFileInstances = [](FirstCallScene& s) {
  return QrelTarn_LoadConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, s.instanceFile.c_str());
};
const FirstCall kFileProfiles = [](FirstCallScene& s) {
  return QrelTarn_LoadConfigFile(TARN_CFG_PROFILE_FILE, s.profileFile.c_str());
};
const FirstCall kPrintInstances = [](FirstCallScene&) {
  std::string text;
  return QrelTarn_PrintConfig(TARN_CFG_SERVICE_INSTANCE_SET, CollectText, &text);
};
const FirstCall kApplyProfileSets = [](FirstCallScene& s) {
  return QrelTarn_ApplyConfig(TARN_CFG_SERVICE_PROFILE_SET, &s.params);
};
const FirstCall kFilterEventCall = [](FirstCallScene& s) {
  return QrelTarn_HandleFilterEvent(s.filterRecord.data(), 0);
};

// What both calls left in the store: what is missing, or nothing.
using StoreCheck = std::function<std::string(CQrelTarnProtoBuf&, FirstCallScene&)>;

std::string Missing(bool present, const std::string& what) {
  return present ? "" : what + " missing; ";
}
std::string HasInstance(CQrelTarnProtoBuf& store, const std::string& id) {
  return Missing(store.instances().count(id) == 1, "instance " + id);
}
std::string HasProfile(CQrelTarnProtoBuf& store, const std::string& id) {
  return Missing(store.profiles().count(id) == 1, "profile " + id);
}
std::string HasProfileSet(CQrelTarnProtoBuf& store, const std::string& id) {
  return Missing(store.profileSets().count(id) == 1, "profile set " + id);
}

struct FirstCallPair {
  const char* name;
  FirstCall first, second;
  StoreCheck check;
  // No device: both makes fail, and the call after them makes the store.
  bool noDevice = false;
};

void PrintTo(const FirstCallPair& pair, std::ostream* os) {
  *os << pair.name;
}

const FirstCallPair kFirstCallPairs[] = {
    {"DataLoad1_FileLoad5", kDataInstances, kFileProfiles,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       return HasInstance(store, "si-a") + HasProfile(store, "sp-f");
     }},
    {"DataLoad1_FileLoad1", kDataInstances, kFileInstances,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       return HasInstance(store, "si-a") + HasInstance(store, "si-f");
     }},
    {"DataLoad1_DataLoad2", kDataInstances, kDataProfileSetA,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       return HasInstance(store, "si-a") + HasProfileSet(store, "set-a");
     }},
    {"DataLoad2_DataLoad2", kDataProfileSetA, kDataProfileSetB,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       return HasProfileSet(store, "set-a") + HasProfileSet(store, "set-b");
     }},
    {"FileLoad1_FileLoad5", kFileInstances, kFileProfiles,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       return HasInstance(store, "si-f") + HasProfile(store, "sp-f");
     }},
    // The container set's changed names are held by the store that took
    // them: apply 3 finds none held on any other.
    {"DataLoad3_DataLoad1", kDataContainers, kDataInstances,
     [](CQrelTarnProtoBuf& store, FirstCallScene& s) {
       return HasInstance(store, "si-a") +
              Missing(store.apply(TARN_CFG_CONTAINER_SET, &s.params) == TarnStatus::Ok,
                      "held container names");
     }},
    {"Print1_DataLoad1", kPrintInstances, kDataInstances,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) { return HasInstance(store, "si-a"); }},
    {"Apply2_DataLoad2", kApplyProfileSets, kDataProfileSetA,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) { return HasProfileSet(store, "set-a"); }},
    {"FilterEvent_FileLoad1", kFilterEventCall, kFileInstances,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) { return HasInstance(store, "si-f"); }},
    {"NoDevice_DataLoad1_FileLoad5", kDataInstances, kFileProfiles,
     [](CQrelTarnProtoBuf& store, FirstCallScene&) {
       const bool empty = store.instances().empty() && store.profiles().empty();
       return std::string(empty ? "" : "a failed make kept a load; ");
     },
     true},
};

class TarnStoreFirstCalls : public ::testing::TestWithParam<FirstCallPair> {};

TEST_P(TarnStoreFirstCalls, BothOnOneStore) {
  const FirstCallPair& pair = GetParam();
  QuietLog quiet;
  FirstCallScene scene;
  const uint32_t expected = pair.noDevice ? 12u : 0u;
  // Every round is run, so that a failure shows how often it happens.
  int failed = 0;
  std::string firstFailure;
  for (int round = 0; round < kFirstCallRounds; ++round) {
    CQrelTarnProtoBuf::forgetInstanceForTest();
    CQrelFWContainerService::getInstance()->resetForTest();
    auto device = pair.noDevice ? nullptr : std::make_unique<RecordingDevice>();
    std::latch start(2);
    uint32_t second = 0;
    std::thread other([&] {
      start.arrive_and_wait();
      second = pair.second(scene);
    });
    start.arrive_and_wait();
    const uint32_t first = pair.first(scene);
    other.join();
    std::string wrong;
    if (first != expected || second != expected)
      wrong = "statuses " + std::to_string(first) + " and " + std::to_string(second) + "; ";
    // A failed make left no store behind: the next call, with the device
    // there, makes one.
    if (pair.noDevice) device = std::make_unique<RecordingDevice>();
    try {
      wrong += pair.check(*CQrelTarnProtoBuf::getInstance(), scene);
    } catch (const CQrelTarnException& e) {
      wrong += std::string("no store: ") + e.what();
    }
    if (wrong.empty()) continue;
    if (failed++ == 0) firstFailure = "round " + std::to_string(round) + ": " + wrong;
  }
  EXPECT_EQ(failed, 0) << failed << " of " << kFirstCallRounds << " rounds failed; first "
                       << firstFailure;
  CQrelTarnProtoBuf::forgetInstanceForTest();
  CQrelFWContainerService::getInstance()->resetForTest();
}

INSTANTIATE_TEST_SUITE_P(Pairs, TarnStoreFirstCalls, ::testing::ValuesIn(kFirstCallPairs),
                         [](const ::testing::TestParamInfo<FirstCallPair>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace QrelTarn::testing
