// A tag or host set shares its id with an IP or a MAC container on every
// road a container reaches a filter by: tags and host sets only select vNICs
// and hosts, and only an IP and a MAC container of one id, which would both
// be the one kernel set of that name, are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../kernel/KernelTest.h"
#include "../support/LogCapture.h"
#include "ContainerServiceTestUtil.h"
#include "StringConcatWarning.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/AddressText.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfwlib/config/ConfigFixtures_testutil.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// One VM whose vNICs .001 and .002 carry a filter each.
constexpr const char* kHost = R"({"vms": [{"worldId": 7,
  "uuid": "00112233-4455-6677-8899-aabbccddeeff", "vnics": [
    {"index": 1, "filters": [{"agent": "ostrel-sfw"}]},
    {"index": 2, "filters": [{"agent": "ostrel-sfw"}]}]}]})";
// This is the VM's uuid in kHost, then the vNIC's index in three digits. Index 1 is the vNIC that
// evaluate() and service() work on, so a VNICSET with this address selects it.
constexpr const char* kFirstVnic = "00112233-4455-6677-8899-aabbccddeeff.001";
// A tag on this vNIC must leave the first filter alone: it is the negative case for a rule applied
// on a tag.
constexpr const char* kSecondVnic = "00112233-4455-6677-8899-aabbccddeeff.002";
// evaluate() passes this same text as the context's host id, which is what lets a HOSTSET holding
// it select the host.
constexpr const char* kHostId = "host-a";

// Writes one container in protobuf text format with a single address. The trailing space lets
// several results be joined with + into one message. The id and address go in unescaped, so they
// must hold no single quote.
std::string container(const char* type, const char* id, const std::string& address) {
  return std::string("container { type: ") + type + " action: REPLACE id: '" + id +
         "' generationNumber: 1 address: '" + address + "' } ";
}

// Rule 1 drops what comes from web, on what web selects when it is a tag or
// a host set (the rule service applies every rule everywhere); rule 2 drops
// frames to m.
const std::string kFromWeb =
    "rule { id: 1 direction: IN action: DROP ruleLayer: LAYER3 "
    "fromAddress { addressIds: 'web' } appliedOn: 'web' } ";
// Without an appliedOn the rule does not depend on what a tag selects. The rows with tagM rely on
// this: that tag holds vNIC .002, yet rule 2 is expected in the filter of .001.
const std::string kToM =
    "rule { id: 2 direction: IN action: DROP ruleLayer: LAYER2 "
    "toAddress { addressIds: 'm' } } ";

// The ways a container reaches a filter.
enum class Road {
  RuleSetData,     // a ruleset configuration from bytes, evaluated for the vNIC
  RuleSetFile,     // the same from its file, `then` its _update companion
  RuleSetUpdate,   // the ruleset evaluated, then `then` as an address-set update
  ServiceMessage,  // the container service given a message, then the rule service
  ServiceData,     // ... serialized bytes
  ServiceFile,     // ... a container-set file
};

// The first filter's rulesets with their rule ids, then its sets.
std::string kernelOf(Sim::SimHost& host) {
  // at() throws when the host has no filter, so a host that failed to load ends the test instead
  // of reading past the list.
  const Sim::SimFirewall& fw = host.state().filters.at(0).firewall;
  std::string text;
  for (const Sim::SimRuleSet& set : fw.ruleSets) {
    text += set.name + " {";
    for (const Sim::SimRule& rule : set.rules) text += " " + std::to_string(rule.id());
    text += " } ";
  }
  for (const Sim::SimAddrSet& set : fw.addrSets) {
    text += set.name + " {";
    for (const Sim::SimAddress& a : set.addresses) text += " " + Sim::addressToText(a.record);
    text += " } ";
  }
  return text;
}

// Drives one library handle against an in-process host. The members are built before SetUp runs
// and destroyed after TearDown, so sim exists from before FW_Initialize until after FW_Exit.
// ruleSet() and service() are the two halves of the test: both take containers by a road, put
// rules on the first vNIC and return the status of the step that may refuse.
class SharedContainerIds : public ::testing::Test {
 public:
  void SetUp() override {
    dir = makeScratchDirectory("shared-ids");
    ASSERT_EQ(FW_Initialize(0x10000, "token", 1, 0, nullptr, &lib), FW_STATUS_OK);
  }
  void TearDown() override {
    FW_Exit(lib);
    // The container service is a process-wide instance, so containers left in it would still be
    // there for the next test.
    CQrelFWContainerService::getInstance()->resetForTest();
    std::filesystem::remove_all(dir);
  }

  // Parses the text into a message and serialises it, so the library gets the same wire bytes a
  // real configuration would have. Rules and containers are different fields, so their order in
  // the text does not matter, while the order of the containers among themselves is kept.
  std::string ruleSetBytes(const std::string& containers, const std::string& rules) {
    return messageOf<tarn::RuleSet>("action: REPLACE id: 'rs' name: 'n' generationNumber: 1 " +
                                    rules + containers)
        .SerializeAsString();
  }
  static std::string containerSetBytes(const std::string& containers) {
    return messageOf<tarn::ContainerSet>("action: REPLACE id: 'cs' " + containers)
        .SerializeAsString();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement. The bytes are thus
    // flushed and the file closed before the path is handed to a loader.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Evaluates for vNIC .001 on host-a. The context is zeroed first, so fields not set here are
  // zero.
  FWStatus_t evaluate(FWPBHandle_t pb) {
    PBEvalContext_t ctx{};
    ctx.version = PBEvalContext_t::kVersion;
    ctx.port = vnicPort(1);
    std::snprintf(ctx.hostId, sizeof ctx.hostId, "%s", kHostId);
    return FW_EvaluatePBConfig(lib, pb, &ctx);
  }

  // Loads, evaluates and frees a ruleset configuration; the load's status.
  FWStatus_t ruleSet(Road road, const std::string& containers, const std::string& then,
                     const std::string& rules) {
    // `then` is not part of these bytes: it comes in by the companion file or by the update below,
    // and on the RuleSetData road it is not used.
    const std::string bytes = ruleSetBytes(containers, rules);
    FWPBHandle_t pb = nullptr;
    FWStatus_t status;
    if (road == Road::RuleSetFile) {
      const std::string path = write("rs.dat", bytes);
      // The companion's name is the ruleset's path with _update added. It is written before the
      // load, the one call here that is given the path.
      if (!then.empty()) write("rs.dat_update", containerSetBytes(then));
      status = FW_LoadPBConfigFile(path.c_str(), QREL_CFG_RULESET, &pb);
    } else {
      status =
          FW_LoadPBConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), QREL_CFG_RULESET, &pb);
    }
    // A refused load stops before any evaluation, so the filter gets nothing and the row expects
    // an empty kernel text.
    if (status != FW_STATUS_OK) return status;
    EXPECT_EQ(evaluate(pb), FW_STATUS_OK);
    // The ruleset has been evaluated by now, so the update meets a filter that already holds the
    // first containers.
    if (road == Road::RuleSetUpdate) {
      const std::string update = containerSetBytes(then);
      FWPBHandle_t src = nullptr;
      EXPECT_EQ(FW_LoadPBConfig(update.data(), static_cast<uint32_t>(update.size()),
                                QREL_CFG_ADDRSET, &src),
                FW_STATUS_OK);
      status = FW_BeginUpdatePBConfig(pb, src);
      if (status == FW_STATUS_OK) {
        EXPECT_EQ(evaluate(pb), FW_STATUS_OK);
        EXPECT_EQ(FW_EndUpdatePBConfig(pb), FW_STATUS_OK);
      }
      // The source is kept until the update has ended or been refused, and is freed on both paths.
      FW_FreePBConfig(src);
    }
    FW_FreePBConfig(pb);
    return status;
  }

  // `containers` held first when `then` is given, `then` by the road; the
  // rule service applied to the first filter once they are taken.
  FWStatus_t service(Road road, const std::string& containers, const std::string& then,
                     const std::string& rules) {
    ContainerNameSet_t* names = nullptr;
    if (!then.empty()) {
      // This set's id is 'held' and the later one's is 'cs', so a clash or a match between them is
      // between containers of two sets, not within one message.
      const tarn::ContainerSet held =
          messageOf<tarn::ContainerSet>("action: REPLACE id: 'held' " + containers);
      EXPECT_EQ(ContainerService_ApplyContainerSet(&held, &names), FW_STATUS_OK);
      ContainerService_FreeNameSet(names);
      // The same pointer takes the next call's result. Left as it was, a call that sets no names
      // would lead to a second free below.
      names = nullptr;
    }
    // With no `then` nothing is held beforehand, and `containers` itself goes by the road under
    // test.
    const std::string& given = then.empty() ? containers : then;
    const std::string bytes = containerSetBytes(given);
    FWStatus_t status;
    if (road == Road::ServiceMessage) {
      const tarn::ContainerSet set =
          messageOf<tarn::ContainerSet>("action: REPLACE id: 'cs' " + given);
      status = ContainerService_ApplyContainerSet(&set, &names);
    } else if (road == Road::ServiceData) {
      status = ContainerService_ApplyContainerSetData(bytes.data(),
                                                      static_cast<uint32_t>(bytes.size()), &names);
    } else {
      // The temporary path string lives until the whole call has returned, so c_str() stays valid
      // throughout it.
      status = ContainerService_LoadContainerSetFile(write("cs.dat", bytes).c_str(), &names);
    }
    // The names are freed before the status is looked at, so a refusal that still gave names leaks
    // nothing.
    if (names != nullptr) ContainerService_FreeNameSet(names);
    // A refused set ends here and the rule service is never applied, so the kernel text stays
    // empty.
    if (status != FW_STATUS_OK) return status;
    // This message carries rules and no containers: the ids web and m can be resolved only from
    // what the container service holds.
    const tarn::RuleSet message =
        messageOf<tarn::RuleSet>("action: REPLACE id: 'rs' name: 'n' generationNumber: 1 " + rules);
    CQrelFWRuleService* rs = nullptr;
    EXPECT_EQ(RuleService_New(&message, &rs), FW_STATUS_OK);
    pyx_port_t port = vnicPort(1);
    EXPECT_EQ(RuleService_Apply(lib, &port, rs), FW_STATUS_OK);
    RuleService_Free(rs);
    return status;
  }

  std::string dir;
  InProcessHost sim;
  FWLibHandle_t lib = nullptr;
};

TEST_F(SharedContainerIds, TagsAndHostSetsBesideAddressContainersOnEveryRoad) {
  const std::string web = container("IPSET", "web", "10.1.0.1");
  const std::string webMac = container("MACSET", "web", "00:50:56:00:00:01");
  const std::string m = container("MACSET", "m", "00:50:56:00:00:02");
  const std::string mIp = container("IPSET", "m", "10.2.0.1");
  const std::string tagWeb = container("VNICSET", "web", kFirstVnic);
  const std::string otherTagWeb = container("VNICSET", "web", kSecondVnic);
  const std::string hostWeb = container("HOSTSET", "web", kHostId);
  const std::string tagM = container("VNICSET", "m", kSecondVnic);
  // The two types follow in the order the containers were given: web before webMac ends in "ip and
  // mac", webMac before web in "mac and ip".
  const std::string twoTypes =
      "[ERROR] prepare ruleset error 16: container web is defined twice with other types: ";
  const struct {
    const char* what;
    Road road;
    std::string containers;
    // Containers that arrive second, as a companion, an update or a later service call. Empty
    // means there is no second step.
    std::string then;
    std::string rules;
    FWStatus_t status;
    std::string kernel;
    // Empty means the log is not checked for this row.
    std::string logged = "";
  } rows[] = {
      {"a tag beside an IP container, selecting the vNIC", Road::RuleSetData, tagWeb + web, "",
       kFromWeb, 0, "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"a tag beside an IP container, selecting another vNIC", Road::RuleSetData, web + otherTagWeb,
       "", kFromWeb, 0, "rs_L2 { } rs { } "},
      {"a host set beside an IP container, selecting the host", Road::RuleSetData, web + hostWeb,
       "", kFromWeb, 0, "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"a tag beside a MAC container", Road::RuleSetData, tagM + m, "", kToM, 0,
       "rs_L2 { 2 } rs { } m { mac 00:50:56:00:00:02 } "},
      {"an IP and a MAC container of one id", Road::RuleSetData, web + webMac + tagWeb, "",
       kFromWeb, FW_STATUS_PARSING_ERROR, "", twoTypes + "ip and mac\n"},
      {"a tag the companion moves beside an IP container the companion replaces", Road::RuleSetFile,
       web + otherTagWeb, tagWeb + container("IPSET", "web", "10.9.9.9"), kFromWeb, 0,
       "rs_L2 { } rs { 1 } web { ip 10.9.9.9 } "},
      {"a MAC container the companion replaces beside a tag", Road::RuleSetFile, tagM + m,
       container("MACSET", "m", "00:50:56:00:00:09"), kToM, 0,
       "rs_L2 { 2 } rs { } m { mac 00:50:56:00:00:09 } "},
      {"a file's IP and MAC container of one id", Road::RuleSetFile, webMac + web, "", kFromWeb,
       FW_STATUS_PARSING_ERROR, "", twoTypes + "mac and ip\n"},
      {"a tag update beside an IP container", Road::RuleSetUpdate, web + otherTagWeb, tagWeb,
       kFromWeb, 0, "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"an IP update beside a tag", Road::RuleSetUpdate, web + tagWeb,
       container("IPSET", "web", "10.9.9.9"), kFromWeb, 0,
       "rs_L2 { } rs { 1 } web { ip 10.9.9.9 } "},
      {"an IP container updated as a MAC container beside a tag", Road::RuleSetUpdate, web + tagWeb,
       webMac, kFromWeb, FW_STATUS_PARSING_ERROR, "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"a tag beside an IP container", Road::ServiceMessage, tagWeb + web, "", kFromWeb, 0,
       "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"an IP container beside a held tag", Road::ServiceMessage, tagWeb, web, kFromWeb, 0,
       "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"a MAC container and a tag of one id", Road::ServiceData, m + tagM, "", kToM, 0,
       "rs_L2 { 2 } rs { } m { mac 00:50:56:00:00:02 } "},
      {"a tag beside a held MAC container", Road::ServiceData, m, tagM, kToM, 0,
       "rs_L2 { 2 } rs { } m { mac 00:50:56:00:00:02 } "},
      {"a file's tag beside an IP container", Road::ServiceFile, web + tagWeb, "", kFromWeb, 0,
       "rs_L2 { } rs { 1 } web { ip 10.1.0.1 } "},
      {"an IP and a MAC container of one id", Road::ServiceMessage, mIp + m, "", kToM,
       FW_STATUS_PARSING_ERROR, "",
       "[WARN] error 16: container m is defined twice with other types: ip and mac\n"},
      {"a MAC container beside a held IP container and tag", Road::ServiceData, mIp + tagM, m, kToM,
       FW_STATUS_PARSING_ERROR, "",
       "[WARN] error 16: container m is defined twice with other types: ip and mac\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows share one fixture, so what an earlier row left must go first: held containers, the
    // filter's rules and sets, and the companion file.
    CQrelFWContainerService::getInstance()->resetForTest();
    sim.host.load(nlohmann::json::parse(kHost));
    // Each file row writes the same rs.dat, so a companion left behind would be loaded with the
    // next one. The row of a file's IP and MAC container gives none and follows two that do.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(dir + "/rs.dat_update");
    // Made anew for each row, which clears the captured lines, so a match cannot come from an
    // earlier row.
    LogCapture log;
    const bool ruleSetRoad = row.road == Road::RuleSetData || row.road == Road::RuleSetFile ||
                             row.road == Road::RuleSetUpdate;
    const FWStatus_t status = ruleSetRoad ? ruleSet(row.road, row.containers, row.then, row.rules)
                                          : service(row.road, row.containers, row.then, row.rules);
    EXPECT_EQ(status, row.status);
    // Checked after refusals too: a refused update must leave the old set, and a refused load or
    // container set must leave nothing.
    EXPECT_EQ(kernelOf(sim.host), row.kernel);
    if (!row.logged.empty()) {
      EXPECT_TRUE(log.contains(row.logged)) << row.logged;
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
