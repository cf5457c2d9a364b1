// The container service: applying container sets (statuses, changed names,
// what stays), saving and reloading, its exact printout, and the kernel
// commands it caches and sends.
#include "services/QrelFWContainerService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../support/LogCapture.h"
#include "ContainerServiceTestUtil.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfwlib/config/ConfigFixtures_testutil.h"

namespace QrelFirewall {
namespace {

using namespace testing;
// Sorted and free of duplicates, so the changed names compare equal whatever order the service met
// the containers in.
typedef std::set<std::string> Names;

constexpr const char* kSeed = R"(action: REPLACE id: "seed"
  container { type: IPSET action: REPLACE id: "web" generationNumber: 1
              address: "10.0.0.2" address: "10.0.0.1" address: "10.0.0.1" }
  container { type: MACSET action: REPLACE id: "macs" generationNumber: 1
              address: "00:11:22:33:44:55" }
  container { type: VNICSET action: REPLACE id: "tag1" generationNumber: 1
              address: "01234567-89ab-cdef-0123-456789abcdef.001" })";

// Parses the text, applies it through the C entry point and gives back the status. The caller owns
// the name set the call hands out, so it is copied and freed here. With no set handed out,
// *changed keeps its old value, which lets a test tell a refusal from an empty answer.
FWStatus_t applySet(const std::string& text, Names* changed = nullptr) {
  const tarn::ContainerSet set = messageOf<tarn::ContainerSet>(text);
  ContainerNameSet_t* names = nullptr;
  const FWStatus_t status = ContainerService_ApplyContainerSet(&set, &names);
  if (names != nullptr) {
    // The copy has to come before the free below, which ends the life of the set that names points
    // to.
    if (changed) *changed = *names;
    ContainerService_FreeNameSet(names);
  }
  return status;
}

// The alias gives these tests a suite name of their own while they run on the shared
// ContainerServiceTest fixture.
typedef ContainerServiceTest ContainerSetApply;

// Each case seeds an empty service, applies one more set and checks three things: the status, the
// names handed out and the printout. The status 16 is FW_STATUS_PARSING_ERROR; an id that cannot
// be made to fit answers 32 and a bad IP address 33, so the three causes stay apart.
TEST_F(ContainerSetApply, StatusesChangedNamesAndWhatStays) {
  struct Case {
    const char* what;
    const char* set;
    FWStatus_t status;
    // Compared only when the status is 0. For a refused set the empty value here is not looked at:
    // the test then expects the caller's own names untouched.
    Names changed;
    const char* containersAfter;  // the printout between the set's lines
  };
  // What kSeed prints between its first and last line: IP containers, then MAC containers, then
  // vNIC tags. Refused cases are compared with this whole text, so a single address lost or added
  // would show.
  const std::string seeded =
      "  IP Container web {\n    ip 10.0.0.1\n    ip 10.0.0.2\n  } // Container web\n"
      "  MAC Container macs {\n    mac 00:11:22:33:44:55\n  } // Container macs\n"
      "  VNIC Container tag1 {\n    01234567-89ab-cdef-0123-456789abcdef.001\n"
      "  } // Container tag1\n";
  const Case cases[] = {
      {"action CREATE refused",
       "action: CREATE id: \"x\" container { type: IPSET action: "
       "REPLACE id: \"new\" generationNumber: 0 address: \"1.1.1.1\" }",
       16,
       {},
       ""},
      {"UPDATE applied like REPLACE",
       "action: UPDATE id: \"u\" container { type: IPSET action: REPLACE id: \"web\" "
       "generationNumber: 0 address: \"10.0.0.0-10.0.0.3\" }",
       0,
       {"web"},
       "  IP Container web {\n    ip 10.0.0.0/30\n  } // Container web\n"},
      // A container action the service does not handle refuses the set, as
      // an invalid set action does: skipped, the rest would apply without it.
      {"ADD refused, nothing changed",
       "action: REPLACE id: \"a\" container { type: MACSET action: DELETE "
       "id: \"macs\" generationNumber: 0 } container { type: IPSET action: ADD id: \"web\" "
       "generationNumber: 0 address: \"9.9.9.9\" }",
       16,
       {},
       ""},
      {"UPDATE of a container refused",
       "action: REPLACE id: \"a\" container { type: IPSET action: UPDATE id: \"web\" "
       "generationNumber: 0 address: \"9.9.9.9\" }",
       16,
       {},
       ""},
      {"CREATE of a container refused",
       "action: UPDATE id: \"a\" container { type: IPSET action: CREATE id: \"new\" "
       "generationNumber: 0 address: \"9.9.9.9\" }",
       16,
       {},
       ""},
      // A deleted name is a changed one: the filters using it must empty it.
      {"DELETE names the container",
       "action: REPLACE id: \"dl\" container { type: MACSET action: DELETE "
       "id: \"macs\" generationNumber: 0 }",
       0,
       {"macs"},
       "macs-deleted"},
      // One id names one container: its kernel set cannot be of two kinds.
      {"a MAC container under an IP container's id",
       "action: REPLACE id: \"t\" container { type: MACSET action: REPLACE id: \"web\" "
       "generationNumber: 0 address: \"00:11:22:33:44:99\" }",
       16,
       {},
       ""},
      {"an IP and a MAC container of one new id",
       "action: REPLACE id: \"t\" container { type: IPSET action: REPLACE id: \"x\" "
       "generationNumber: 0 address: \"10.0.0.9\" } container { type: MACSET action: "
       "REPLACE id: \"x\" generationNumber: 0 address: \"00:11:22:33:44:99\" }",
       16,
       {},
       ""},
      // A tag only selects vNICs: it may share an IP or MAC container's id.
      {"a tag under a MAC container's id",
       "action: REPLACE id: \"t\" container { type: VNICSET action: REPLACE id: \"macs\" "
       "generationNumber: 0 }",
       0,
       {"macs"},
       "  MAC Container macs {\n    mac 00:11:22:33:44:55\n  } // Container macs\n"
       "  VNIC Container macs {\n  } // Container macs\n"},
      {"deleted, then made again as another type",
       "action: REPLACE id: \"t\" container { type: IPSET action: DELETE id: \"web\" "
       "generationNumber: 0 } container { type: MACSET action: REPLACE id: \"web\" "
       "generationNumber: 0 address: \"00:11:22:33:44:99\" }",
       0,
       {"web"},
       "  MAC Container web {\n    mac 00:11:22:33:44:99\n  } // Container web\n"},
      {"DELETE of a missing container",
       "action: REPLACE id: \"d\" container { type: IPSET "
       "action: DELETE id: \"nope\" generationNumber: 0 }",
       16,
       {},
       ""},
      // A refused set changes nothing, not even the entries before the refusal.
      {"PORTSET refused after earlier containers",
       "action: REPLACE id: \"p\" container { type: VNICSET action: DELETE id: \"tag1\" "
       "generationNumber: 0 } container { type: PORTSET action: REPLACE id: \"ports\" "
       "generationNumber: 0 }",
       16,
       {},
       ""},
      {"REPLACE, then DELETE of a missing container",
       "action: REPLACE id: \"r\" container { type: IPSET action: REPLACE id: \"web\" "
       "generationNumber: 0 address: \"10.9.9.9\" } container { type: IPSET action: DELETE "
       "id: \"nope\" generationNumber: 0 }",
       16,
       {},
       ""},
      {"a container the set made is deleted by a later entry",
       "action: REPLACE id: \"n\" container { type: IPSET action: REPLACE id: \"n1\" "
       "generationNumber: 0 address: \"10.9.9.9\" } container { type: IPSET action: DELETE "
       "id: \"n1\" generationNumber: 0 } container { type: IPSET action: DELETE "
       "id: \"n1\" generationNumber: 0 }",
       16,
       {},
       ""},
      {"bad IP keeps the old set",
       "action: REPLACE id: \"b\" container { type: IPSET action: "
       "REPLACE id: \"web\" generationNumber: 0 address: \"10.0.0.x\" }",
       33,
       {},
       ""},
      {"bad MAC",
       "action: REPLACE id: \"m\" container { type: MACSET action: REPLACE id: "
       "\"macs\" generationNumber: 0 address: \"00:11\" }",
       16,
       {},
       ""},
      {"bad vNIC id",
       "action: REPLACE id: \"v\" container { type: VNICSET action: REPLACE id: "
       "\"tag1\" generationNumber: 0 address: \"not-a-vnic\" }",
       16,
       {},
       ""},
      {"id shortened",
       "action: REPLACE id: \"l\" container { type: IPSET action: REPLACE id: "
       "\"ip-01234567-89ab-cdef-0123-456789abcdef.003\" generationNumber: 0 address: "
       "\"1.2.3.4\" }",
       0,
       {"0123456789abcdef0123456789abcdefi03"},
       "long"},
      {"id too long to shorten",
       "action: REPLACE id: \"t\" container { type: IPSET action: REPLACE id: "
       "\"a-name-that-is-far-too-long-for-a-kernel-set\" generationNumber: 0 }",
       32,
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The service is a singleton that outlives the case, so without the reset the containers of
    // the case before would still be printed and the comparison with the seed would fail.
    CQrelFWContainerService::getInstance()->resetForTest();
    ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
    // A value no set in the table could produce. If it is still there after the call, no names
    // were handed out, which an empty set as the starting value could not show.
    Names changed{"sentinel"};
    EXPECT_EQ(applySet(c.set, &changed), c.status);
    // An applied set gives the service its own id as the printed name, while a refused one leaves
    // "seed". The id is read by parsing the case's text again rather than being kept twice in the
    // table.
    const std::string name = c.status == 0 ? messageOf<tarn::ContainerSet>(c.set).id() : "seed";
    const std::string printed = printedService();
    // Takes the first line with its newline. Were there no newline, npos + 1 would wrap to 0, the
    // piece would be empty and the comparison would fail instead of reading past the end.
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "ContainerSet " + name + " {\n");
    if (c.status == 0)
      EXPECT_EQ(changed, c.changed);
    else
      EXPECT_EQ(changed, Names{"sentinel"});
    const std::string body = printed.substr(printed.find('\n') + 1);
    // Cuts off the closing line, searched from the end. With the first line gone as well, what is
    // left no longer holds the set's name, so it can be compared with the seeded text in each
    // refused case.
    const std::string between = body.substr(0, body.rfind("} // ContainerSet"));
    const std::string expected = c.containersAfter;
    // The expected text has four forms. Empty means nothing changed and asks for exact equality;
    // "macs-deleted" and "long" are keywords for checks of their own; other text must appear as it
    // stands somewhere in the printout.
    if (expected.empty()) {
      EXPECT_EQ(between, seeded);
    } else if (expected == "macs-deleted") {
      // The word must be gone from the whole printout, header and closing line of the container
      // included. The address looked for next belongs to "web" and shows that its neighbour
      // survived the delete.
      EXPECT_EQ(between.find("macs"), std::string::npos);
      EXPECT_NE(between.find("ip 10.0.0.2"), std::string::npos);
    } else if (expected == "long") {
      EXPECT_NE(between.find("IP Container 0123456789abcdef0123456789abcdefi03 {\n    ip 1.2.3.4"),
                std::string::npos);
    } else {
      EXPECT_NE(between.find(expected), std::string::npos) << between;
    }
  }
}

TEST_F(ContainerSetApply, EntryPointArgumentsAndBadBytes) {
  // A non-null value that is never followed. It makes the later check for null meaningful: one of
  // the refused calls must have written null, so a caller that ignores the status does not free a
  // stray pointer.
  ContainerNameSet_t* names = reinterpret_cast<ContainerNameSet_t*>(1);
  const tarn::ContainerSet set;
  // Status 3 answers an argument that cannot be used: a null message, output, path or name set,
  // and also a length of 0 beside a pointer that is not null.
  EXPECT_EQ(ContainerService_ApplyContainerSet(nullptr, &names), 3);
  EXPECT_EQ(ContainerService_ApplyContainerSet(&set, nullptr), 3);
  EXPECT_EQ(ContainerService_ApplyContainerSetData("x", 0, &names), 3);
  EXPECT_EQ(ContainerService_LoadContainerSetFile(nullptr, &names), 3);
  EXPECT_EQ(ContainerService_FreeNameSet(nullptr), 3);
  EXPECT_EQ(ContainerService_SetConfigPath(nullptr), 3);
  // The arguments are fine here, so the status is the parse error. Both bytes have the top bit
  // set, which in protobuf's number coding means that another byte follows, and the input ends
  // before it comes.
  EXPECT_EQ(ContainerService_ApplyContainerSetData("\xff\xff", 2, &names), 16);
  EXPECT_EQ(names, nullptr);
  // A file that cannot be opened has a status of its own, 12, apart from the 16 for content that
  // cannot be parsed.
  EXPECT_EQ(ContainerService_LoadContainerSetFile("/nonexistent/set", &names), 12);
  std::string unused;
  // The service still answers after the refused calls above, even though no set was ever applied
  // to it.
  EXPECT_EQ(CQrelFWContainerService::getInstance()->serialize(&unused), 0);
}

TEST_F(ContainerSetApply, ExactPrintoutOfANewAndASeededService) {
  std::string text;
  ASSERT_EQ(FW_PrintContainerService(appendPrinted, &text), FW_STATUS_OK);
  // The name of a new service is empty, so the blank before it and the blank after it meet: two
  // spaces before the brace and one at the end of the last line.
  EXPECT_EQ(text, "ContainerSet  {\n} // ContainerSet \n");
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  // The same string goes to the callback again, so the first printout is cleared to keep the
  // second comparison exact.
  text.clear();
  ASSERT_EQ(FW_PrintContainerService(appendPrinted, &text), FW_STATUS_OK);
  EXPECT_EQ(text,
            "ContainerSet seed {\n"
            "  IP Container web {\n    ip 10.0.0.1\n    ip 10.0.0.2\n  } // Container web\n"
            "  MAC Container macs {\n    mac 00:11:22:33:44:55\n  } // Container macs\n"
            "  VNIC Container tag1 {\n    01234567-89ab-cdef-0123-456789abcdef.001\n"
            "  } // Container tag1\n"
            "} // ContainerSet seed\n");
}

// The saved form differs from what was applied: the id becomes "tarn_container_set", generation
// number 1 becomes 0, addresses are sorted with duplicates gone, and the vNIC tag is left out. A
// reload therefore brings back "web" and "macs" but neither the name "seed" nor "tag1".
TEST_F(ContainerSetApply, AutoSaveAndReloadKeepIPAndMACContainers) {
  const std::string dir = makeScratchDirectory("consvc");
  const std::string path = dir + "/containers.dat";
  // The path has to be set before the apply, since it is the successful apply that writes the
  // file.
  ASSERT_EQ(ContainerService_SetConfigPath(path.c_str()), FW_STATUS_OK);
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  const std::string saved = slurpFile(path);
  EXPECT_EQ(protocDecode("ContainerSet", saved),
            "action: REPLACE\nid: \"tarn_container_set\"\n"
            "container {\n  type: IPSET\n  action: REPLACE\n  id: \"web\"\n"
            "  generationNumber: 0\n  address: \"10.0.0.1\"\n  address: \"10.0.0.2\"\n}\n"
            "container {\n  type: MACSET\n  action: REPLACE\n  id: \"macs\"\n"
            "  generationNumber: 0\n  address: \"00:11:22:33:44:55\"\n}\n");
  // A failed apply saves nothing.
  ASSERT_EQ(applySet("action: REPLACE id: \"f\" container { type: IPSET action: DELETE id: "
                     "\"none\" generationNumber: 0 }"),
            16);
  // Compared byte for byte, so a save that rewrote the file after the refused set with other
  // content would be noticed.
  EXPECT_EQ(slurpFile(path), saved);

  // Empties the service, so whatever is printed after the load must have come from the file.
  CQrelFWContainerService::getInstance()->resetForTest();
  ContainerNameSet_t* names = nullptr;
  ASSERT_EQ(ContainerService_LoadContainerSetFile(path.c_str(), &names), FW_STATUS_OK);
  // A load reports the containers it brought in as changed names, just as an apply does. "tag1" is
  // missing because it was never saved.
  EXPECT_EQ(*names, (Names{"macs", "web"}));
  ContainerService_FreeNameSet(names);
  EXPECT_EQ(printedService(),
            "ContainerSet tarn_container_set {\n"
            "  IP Container web {\n    ip 10.0.0.1\n    ip 10.0.0.2\n  } // Container web\n"
            "  MAC Container macs {\n    mac 00:11:22:33:44:55\n  } // Container macs\n"
            "} // ContainerSet tarn_container_set\n");
  EXPECT_EQ(CQrelFWContainerService::getInstance()->dumpContainerSetFile(path.c_str()), 0);
  std::filesystem::remove_all(dir);
}

// A set whose auto-save fails stays applied, as the names it hands out let
// the filters follow; the call answers the save's failure, since the next
// start would load the set saved before.
TEST_F(ContainerSetApply, AFailedAutoSaveIsReportedAndTheSetStaysApplied) {
  const std::string dir = makeScratchDirectory("consvc-nosave");
  // The directory "missing" is never made, so opening the file for the save must fail. Setting
  // such a path is accepted all the same; the failure comes with the apply.
  ASSERT_EQ(ContainerService_SetConfigPath((dir + "/missing/containers.dat").c_str()), 0);
  const tarn::ContainerSet seed = messageOf<tarn::ContainerSet>(kSeed);
  const std::string bytes = seed.SerializeAsString();
  // The same seed goes through both entry points, once as a message and once as its serialized
  // bytes, since both have to report a failed save alike.
  const struct {
    const char* what;
    std::function<FWStatus_t(ContainerNameSet_t**)> apply;
  } ways[] = {
      {"message",
       [&](ContainerNameSet_t** n) { return ContainerService_ApplyContainerSet(&seed, n); }},
      {"bytes",
       [&](ContainerNameSet_t** n) {
         return ContainerService_ApplyContainerSetData(bytes.data(),
                                                       static_cast<uint32_t>(bytes.size()), n);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    // Clears what the first way applied, so that the three names and the printout of the second
    // way come from its own call. The path is set again after the reset, giving that apply a save
    // that fails.
    CQrelFWContainerService::getInstance()->resetForTest();
    ASSERT_EQ(ContainerService_SetConfigPath((dir + "/missing/containers.dat").c_str()), 0);
    ContainerNameSet_t* names = nullptr;
    // Here a status other than 0 comes with a name set. A caller must look at the pointer, not the
    // status, to decide whether there are names to pass on and to free.
    EXPECT_EQ(way.apply(&names), FW_STATUS_UNKNOWN_ERROR);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(*names, (Names{"macs", "tag1", "web"}));
    ContainerService_FreeNameSet(names);
    EXPECT_NE(printedService().find("ContainerSet seed {\n  IP Container web"), std::string::npos);
  }
  // The save must not make the missing directory to get its way.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  std::filesystem::remove_all(dir);
}

// A file an earlier build saved may give one id two types: the first of them
// is kept, with a warning, and the rest of the file still loads.
TEST_F(ContainerSetApply, ASavedFileWithOneIdOfTwoTypesKeepsTheFirst) {
  const std::string dir = makeScratchDirectory("consvc-twotypes");
  const std::string path = dir + "/containers.dat";
  // The two entries named "x" are the first and the third, with "web" between them, so the load
  // must go on after "x" is taken and must recognise the clash later.
  const tarn::ContainerSet saved = messageOf<tarn::ContainerSet>(
      "action: REPLACE id: \"tarn_container_set\" "
      "container { type: IPSET action: REPLACE id: \"x\" generationNumber: 0 "
      "address: \"10.0.0.1\" } "
      "container { type: IPSET action: REPLACE id: \"web\" generationNumber: 0 "
      "address: \"10.0.0.2\" } "
      "container { type: MACSET action: REPLACE id: \"x\" generationNumber: 0 "
      "address: \"00:11:22:33:44:55\" }");
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the load
  // below reads a complete file.
  std::ofstream(path, std::ios::binary) << saved.SerializeAsString();
  LogCapture log;
  ContainerNameSet_t* names = nullptr;
  ASSERT_EQ(ContainerService_LoadContainerSetFile(path.c_str(), &names), FW_STATUS_OK);
  // Three entries give two names, since the refused MAC entry adds none.
  EXPECT_EQ(*names, (Names{"web", "x"}));
  ContainerService_FreeNameSet(names);
  EXPECT_TRUE(
      log.contains("[WARN] container x is defined twice with other types: ip and mac; "
                   "keeping the ip container\n"));
  EXPECT_EQ(printedService(),
            "ContainerSet tarn_container_set {\n"
            "  IP Container web {\n    ip 10.0.0.2\n  } // Container web\n"
            "  IP Container x {\n    ip 10.0.0.1\n  } // Container x\n"
            "} // ContainerSet tarn_container_set\n");
  std::filesystem::remove_all(dir);
}

// A container of another action than REPLACE or DELETE refuses a set given
// as a message; in a stored file it is skipped with its warning, and the
// rest of the file loads.
TEST_F(ContainerSetApply, ASavedFileSkipsAContainerOfAnotherAction) {
  const std::string dir = makeScratchDirectory("consvc-action");
  const std::string path = dir + "/containers.dat";
  // One text serves both ways in: it is applied as a message and also stored as a file, so the
  // different outcomes come from the way in and not from the content.
  const std::string text =
      "action: REPLACE id: \"tarn_container_set\" "
      "container { type: IPSET action: ADD id: \"x\" generationNumber: 0 "
      "address: \"10.0.0.1\" } "
      "container { type: IPSET action: REPLACE id: \"web\" generationNumber: 0 "
      "address: \"10.0.0.2\" }";
  std::ofstream(path, std::ios::binary) << messageOf<tarn::ContainerSet>(text).SerializeAsString();
  EXPECT_EQ(applySet(text), FW_STATUS_PARSING_ERROR);
  // The refused message must leave the service empty, name included; otherwise "web" could be left
  // from this call and the load below would prove nothing.
  EXPECT_EQ(printedService(), "ContainerSet  {\n} // ContainerSet \n");
  LogCapture log;
  ContainerNameSet_t* names = nullptr;
  ASSERT_EQ(ContainerService_LoadContainerSetFile(path.c_str(), &names), FW_STATUS_OK);
  EXPECT_EQ(*names, (Names{"web"}));
  ContainerService_FreeNameSet(names);
  // The warning gives the action by its number in the message definition, which is 1 for ADD.
  EXPECT_TRUE(log.contains("[WARN] invalid container action 1\n"));
  EXPECT_EQ(printedService(),
            "ContainerSet tarn_container_set {\n"
            "  IP Container web {\n    ip 10.0.0.2\n  } // Container web\n"
            "} // ContainerSet tarn_container_set\n");
  std::filesystem::remove_all(dir);
}

typedef ContainerServiceTest ContainerDeploy;

constexpr uint16_t kCreateAddrSet = 12;

// Collects the create requests in the order sent, decoded. The peer's opcodes and bodies run in
// parallel, one of each per request, so the same index fits both. The result is a snapshot: after
// another deploy it has to be fetched again.
std::vector<CreatedSet> createdSets(const CannedPeer& peer) {
  std::vector<CreatedSet> sets;
  for (size_t i = 0; i < peer.opcodes.size(); ++i)
    if (peer.opcodes[i] == kCreateAddrSet) sets.push_back(createdSet(peer.bodies[i]));
  return sets;
}

TEST_F(ContainerDeploy, CachedCommandResentAndRebuiltByReplace) {
  CannedPeer peer;
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  const pyx_port_t a = vnicPort("port-a", 1), b = vnicPort("port-b", 2);
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  ASSERT_EQ(service->deployContainer(peer.lib(), &a, "web", false), 0);
  ASSERT_EQ(service->deployContainer(peer.lib(), &b, "web", false), 0);
  ASSERT_EQ(peer.bodies.size(), 2u);
  // The ports differ and the bodies do not, so the request carries nothing of the port. That is
  // what allows one built command to be sent to several ports.
  EXPECT_EQ(peer.bodies[0], peer.bodies[1]);
  EXPECT_EQ(createdSet(peer.bodies[0]).records.size(), 2u);

  ASSERT_EQ(applySet("action: REPLACE id: \"r\" container { type: IPSET action: REPLACE id: "
                     "\"web\" generationNumber: 0 address: \"192.168.1.1\" }"),
            0);
  EXPECT_EQ(peer.bodies.size(), 2u) << "a replace sends nothing";
  // The replace must have dropped the command built from the old addresses. If it had not, this
  // send would still carry the two seeded records.
  ASSERT_EQ(service->deployContainer(peer.lib(), &b, "web", false), 0);
  const CreatedSet after = createdSet(peer.bodies.back());
  ASSERT_EQ(after.records.size(), 1u);
  EXPECT_EQ(ByteOrder::BE::get32(after.records[0].data(), 4), 0xC0A80101u);
}

TEST_F(ContainerDeploy, FailedFirstSendReportsAndCachesNothing) {
  int failures = 1;
  // The opcode is tested first, so the counter falls only for create requests. The first one finds
  // 1, answers 29 and leaves 0; the second finds 0 and succeeds. The counter is captured by
  // reference and must outlive the peer, hence its place before it.
  CannedPeer peer([&](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
    return opcode == kCreateAddrSet && failures-- > 0 ? 29 : 0;
  });
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  const pyx_port_t a = vnicPort("port-a", 1);
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "web", false), 29);
  ASSERT_EQ(applySet("action: REPLACE id: \"r\" container { type: IPSET action: REPLACE id: "
                     "\"web\" generationNumber: 0 address: \"10.9.9.9\" }"),
            0);
  // Nothing cached: the next deploy builds from the current addresses.
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "web", false), 0);
  // The refused request counts too, since the peer records it before answering, so the second
  // entry is the one that was accepted.
  ASSERT_EQ(createdSets(peer).size(), 2u);
  EXPECT_EQ(ByteOrder::BE::get32(createdSets(peer)[1].records.at(0).data(), 4), 0x0A090909u);
}

TEST_F(ContainerDeploy, DeleteDropsTheCachedCommand) {
  CannedPeer peer;
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  const pyx_port_t a = vnicPort("port-a", 1);
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  ASSERT_EQ(service->deployContainer(peer.lib(), &a, "web", false), 0);
  ASSERT_EQ(applySet("action: REPLACE id: \"d\" container { type: IPSET action: DELETE id: "
                     "\"web\" generationNumber: 0 }"),
            0);
  // A deleted container is not deployed again; an update sends it empty,
  // never with the command cached before.
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "web", false), FW_STATUS_PARSING_ERROR);
  // Still the single request sent before the delete: the refused deploy did not reach the peer.
  EXPECT_EQ(createdSets(peer).size(), 1u);
  ASSERT_EQ(service->deployContainer(peer.lib(), &a, "web", false,
                                     CQrelFWContainerService::WhenMissing::SendEmpty),
            0);
  std::vector<CreatedSet> sets = createdSets(peer);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1].name, "web");
  // The set keeps its name and has no records, so a rule that names it goes on finding a set, but
  // one that matches no address.
  EXPECT_TRUE(sets[1].records.empty());
  // Made again, it is sent with its own addresses.
  ASSERT_EQ(applySet("action: REPLACE id: \"r\" container { type: IPSET action: REPLACE id: "
                     "\"web\" generationNumber: 0 address: \"10.9.9.9\" }"),
            0);
  ASSERT_EQ(service->deployContainer(peer.lib(), &a, "web", false), 0);
  sets = createdSets(peer);
  ASSERT_EQ(sets.size(), 3u);
  ASSERT_EQ(sets[2].records.size(), 1u);
  EXPECT_EQ(ByteOrder::BE::get32(sets[2].records[0].data(), 4), 0x0A090909u);
}

TEST_F(ContainerDeploy, UnknownNamesCompositesAndCleanup) {
  CannedPeer peer;
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  const pyx_port_t a = vnicPort("port-a", 1);
  ASSERT_EQ(applySet(kSeed), FW_STATUS_OK);
  // The name is 36 characters, one more than the longest that fits, and is refused as a bad
  // argument before anything is looked up or sent.
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, std::string(36, 'n'), false), 3);
  EXPECT_TRUE(peer.bodies.empty());
  // A name no container of its kind holds is refused, never sent empty.
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "unknown", true), FW_STATUS_PARSING_ERROR);
  // The last flag picks the kind to look in, true for MAC. "web" and "macs" both exist here, each
  // asked for under the other's kind, and neither may be found.
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "web", true), FW_STATUS_PARSING_ERROR);
  EXPECT_EQ(service->deployContainer(peer.lib(), &a, "macs", false), FW_STATUS_PARSING_ERROR);
  EXPECT_TRUE(peer.bodies.empty());
  EXPECT_EQ(printedService().find("unknown"), std::string::npos) << "nothing made for it";

  PBAddrSet_t local;
  FWAddress_t extra{};
  extra.setType(FW_ADDR_IPV4);
  ByteOrder::BE::put32(extra.payload(), 0, 0x01020304);
  local.insert(extra);
  EXPECT_EQ(
      service->deployCompositeContainer(peer.lib(), &a, "src7", local, {"web", "gone"}, false),
      FW_STATUS_PARSING_ERROR);
  EXPECT_TRUE(createdSets(peer).empty()) << "a composite with a missing member sends nothing";
  // An update sends it without the member it deleted.
  ASSERT_EQ(service->deployCompositeContainer(peer.lib(), &a, "src7", local, {"web", "gone"}, false,
                                              CQrelFWContainerService::WhenMissing::SendEmpty),
            0);
  EXPECT_EQ(createdSets(peer).back().name, "src7");
  // One inline address plus the two of "web" make three records; "gone" adds none.
  EXPECT_EQ(createdSets(peer).back().records.size(), 3u);
  ASSERT_EQ(service->deployCompositeContainer(peer.lib(), &a, "src7", local, {"web"}, false), 0);
  EXPECT_EQ(createdSets(peer).back().name, "src7");
  EXPECT_EQ(createdSets(peer).back().records.size(), 3u);

  // The two arguments are the IP and the MAC container names still in use. With no MAC name given,
  // "macs" is dropped, while "web" is kept by its name.
  ASSERT_EQ(service->cleanupUnusedContainers({"web"}, {}), 0);
  const std::string printed = printedService();
  EXPECT_NE(printed.find("IP Container web"), std::string::npos);
  EXPECT_EQ(printed.find("MAC Container"), std::string::npos);
  EXPECT_NE(printed.find("VNIC Container tag1"), std::string::npos) << "tags stay";
}

}  // namespace
}  // namespace QrelFirewall
