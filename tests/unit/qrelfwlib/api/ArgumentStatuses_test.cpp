// What the public headers promise for a missing or bad argument, entry
// point by entry point, as one table: each row is a call with one argument
// wrong and the status its header names.  The service-insertion rows run in
// a fresh process, without a device and without a store, since their
// arguments are to be answered before either is reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWConfigText.h"
#include "qrelfw/FWConnections.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWEvents.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowExclusionText.h"
#include "qrelfw/FWFlowRecords.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWRender.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWRuleSets.h"
#include "qrelfw/FWServiceInsertion.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWSpoofGuard.h"
#include "qrelfw/FWTextUtil.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// One call with the status it must return. The call is stored as a closure and runs only when
// mismatches reaches it, in table order. Closures capture the test's locals by reference, so a
// table must not outlive the variables declared before it.
struct Row {
  const char* call;
  std::function<uint32_t()> run;
  // Written in the tables as a bare number, so renumbering a status constant makes the row fail.
  uint32_t expected;
};

// A print function that discards its output. Rows pass it where a valid function is needed, so
// that the null object or the bad type is the only thing to refuse.
int silent(void*, const char*, ...) {
  return 0;
}

// Never touches its stream, which lets one row pass a null FILE* through FW_PrintDFWThresholds and
// expect success.
int silentFile(FILE*, const char*, ...) {
  return 0;
}

// The rows whose status differs from their header's, as text.
std::string mismatches(const std::vector<Row>& rows) {
  // Collects text instead of asserting per row, so one wrong status does not hide the others, and
  // the function also works in the child process of the service-insertion test. If
  // FW_Exit(nullptr) returned 0, the line would read "FW_Exit: null: 0, the header says 3".
  std::string out;
  for (const Row& row : rows) {
    // Kept in a variable because running the row again for the message would repeat its side
    // effects.
    const uint32_t status = row.run();
    if (status != row.expected)
      out += std::string(row.call) + ": " + std::to_string(status) + ", the header says " +
             std::to_string(row.expected) + "\n";
  }
  return out;
}

// Calls on a working library handle whose peer records each opcode sent to it. The other arguments
// are valid where they matter, so the status can be put down to the argument named in the row, and
// the empty opcode list at the end shows that refusal came before any request went out.
TEST(ArgumentStatuses, LibraryHandlesAndKernelCommands) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  const FWAddrSetID_t set{};
  const FWRuleSetID_t rs{};
  uint32_t word = 0;
  // Separate from lib, so the FW_Initialize rows cannot overwrite the handle the other rows depend
  // on.
  FWLibHandle_t out = nullptr;
  FWAddress_t address{};
  // Makes this the MAC record that FW_CreateSpoofGuard must refuse inside its address list.
  address.setType(FW_ADDR_ETHER);
  FWRule_t rule{};
  FWConnectionStat_t connection{};
  const fw_ether_t mac{};
  void* attributes = nullptr;
  const FWConnection_t conn{};
  // The rows for op 8 and length 128 need a real attribute handle. A null one is also answered
  // with 3, so without this assertion those rows could pass for the wrong reason.
  ASSERT_EQ(FW_CreateConnectionAttr(lib, nullptr, 0, &conn, &attributes), FW_STATUS_OK);
  char text[64];
  // Status 3 is not the answer to everything: IO type 7 gives 10, and unknown components give 7,
  // 53 or 3 depending on the function. Limits are tested at the first refused value where the
  // label says so, such as a name of 16 characters, which needs 17 bytes with its terminator.
  // FW_AddAttrSTR is judged by the length it is told, 128, not by the one-character text.
  const std::vector<Row> rows = {
      {"FW_Initialize: null token",
       [&] { return FW_Initialize(FW_LIB_VERSION, nullptr, FW_IO_DEVICE, 0, nullptr, &out); }, 3},
      {"FW_Initialize: null out",
       [&] { return FW_Initialize(FW_LIB_VERSION, "t", FW_IO_DEVICE, 0, nullptr, nullptr); }, 3},
      {"FW_Initialize: IO type 7",
       [&] { return FW_Initialize(FW_LIB_VERSION, "t", 7, 0, nullptr, &out); }, 10},
      {"FW_Exit: null", [] { return FW_Exit(nullptr); }, 3},
      {"FW_RegisterComponent: null name", [&] { return FW_RegisterComponent(nullptr, &word); }, 3},
      {"FW_RegisterComponent: 16 characters",
       [&] { return FW_RegisterComponent("sixteen-chars-xy", &word); }, 3},
      {"FW_UnregisterComponent", [] { return FW_UnregisterComponent(1); }, 7},
      {"FW_GetVerboseLevel: null level", [] { return FW_GetVerboseLevel(1, nullptr); }, 3},
      {"FW_GetVerboseLevel: unknown component", [&] { return FW_GetVerboseLevel(63, &word); }, 53},
      {"FW_Log: null format", [] { return FW_Log(6, 1, nullptr); }, 3},
      {"FW_Log: priority 5", [] { return FW_Log(5, 1, "%s", "x"); }, 3},
      {"FW_Log: unknown component", [] { return FW_Log(6, 200, "%s", "x"); }, 3},

      {"FW_CreateAddrSet: null addresses",
       [&] { return FW_CreateAddrSet(lib, nullptr, nullptr, set, 1, 0, nullptr); }, 3},
      {"FW_GetAddrSetCount: null count",
       [&] { return FW_GetAddrSetCount(lib, nullptr, nullptr, 1, nullptr); }, 3},
      {"FW_GetAddrSetList: max 0",
       [&] { return FW_GetAddrSetList(lib, nullptr, nullptr, 1, 0, 0, text, &word); }, 3},
      {"FW_GetSharedAddrSet: null output",
       [&] { return FW_GetSharedAddrSet(lib, nullptr, nullptr, nullptr); }, 3},
      {"FW_CreateRuleSet: rules without a count",
       [&] { return FW_CreateRuleSet(lib, nullptr, nullptr, rs, rs, 0, &rule); }, 3},
      {"FW_GetRuleCountOfRuleSet: rule type 3",
       [&] { return FW_GetRuleCountOfRuleSet(lib, nullptr, nullptr, rs, 3, &word); }, 3},
      {"FW_GetRuleOfRuleSet: null rules",
       [&] {
         return FW_GetRuleOfRuleSet(lib, nullptr, nullptr, rs, 0, 1, 0, nullptr, nullptr, &word);
       },
       3},
      {"FW_GetConnectionStat: max 0",
       [&] { return FW_GetConnectionStat(lib, nullptr, nullptr, 0, 0, &connection, &word); }, 3},
      {"FW_SetConnectionByList: count 0",
       [&] { return FW_SetConnectionByList(lib, nullptr, nullptr, 0, &conn, &word); }, 3},
      {"FW_CreateConnectionAttr: null connection",
       [&] { return FW_CreateConnectionAttr(lib, nullptr, 0, nullptr, &attributes); }, 3},
      {"FW_AddAttrUINT64: op 8", [&] { return FW_AddAttrUINT64(attributes, 1, 8, 1); }, 3},
      {"FW_AddAttrINT64: null handle", [] { return FW_AddAttrINT64(nullptr, 1, 0, 1); }, 3},
      {"FW_AddAttrSTR: length 128", [&] { return FW_AddAttrSTR(attributes, 1, "x", 128); }, 3},
      {"FW_SetConnectionAttr: null handle",
       [&] { return FW_SetConnectionAttr(lib, nullptr, nullptr, nullptr, &word); }, 3},
      {"FW_ReleaseConnectionAttr: null", [] { return FW_ReleaseConnectionAttr(nullptr); }, 3},
      {"FW_GetKifStat: null output", [&] { return FW_GetKifStat(lib, nullptr, nullptr, nullptr); },
       3},
      {"FW_EnableVerboseLog: component 3",
       [&] { return FW_EnableVerboseLog(lib, nullptr, nullptr, 3, 1); }, 7},
      {"FW_GetTimeout: null record", [&] { return FW_GetTimeout(lib, nullptr, nullptr, nullptr); },
       3},
      {"FW_SetAddrSetCfg: null record",
       [&] { return FW_SetAddrSetCfg(lib, nullptr, nullptr, nullptr); }, 3},
      {"FW_CreateSpoofGuard: null records",
       [&] { return FW_CreateSpoofGuard(lib, nullptr, nullptr, nullptr, 0, mac); }, 3},
      {"FW_CreateSpoofGuard: a MAC record in the list",
       [&] { return FW_CreateSpoofGuard(lib, nullptr, nullptr, &address, 1, mac); }, 3},
      {"FW_CheckSpoofGuard: null count",
       [&] {
         // A real output for the MAC, which leaves the count as the missing one.
         fw_ether_t got{};
         return FW_CheckSpoofGuard(lib, nullptr, nullptr, &word, &address, nullptr, &got);
       },
       3},
      {"FW_GetSpoofGuardStat: null output",
       [&] { return FW_GetSpoofGuardStat(lib, nullptr, nullptr, nullptr); }, 3},
      {"FW_GetRuleString: count 0", [&] { return FW_GetRuleString(&rule, 0, text, 64); }, 3},
      {"FW_GetAddressString: size 0", [&] { return FW_GetAddressString(&address, 1, text, 0); }, 3},
  };
  EXPECT_EQ(mismatches(rows), "");
  // Covers the successful FW_CreateConnectionAttr above as well: building an attribute list sends
  // nothing to the peer.
  EXPECT_TRUE(peer.opcodes.empty()) << "a refused call sent something";
  // Succeeds only if the refused FW_CreateConnectionAttr row, which was given this same variable
  // as its output, left the handle alone.
  EXPECT_EQ(FW_ReleaseConnectionAttr(attributes), FW_STATUS_OK);
}

TEST(ArgumentStatuses, TextsConfigurationsCodecsAndEvents) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  FWLibHandle_t opened = nullptr;
  // Stays null as long as the refused load rows write nothing. The FW_EvaluateConfigFile row with
  // a null handle therefore passes a null list too, and its expected 2 instead of 3 shows that the
  // handle is checked first.
  FWFileHandle_t commands = nullptr;
  FWPBHandle_t pb = nullptr;
  PBContext_t context{};
  PBContext_t ruleset{};
  // A known type gets past the type check, so the size decides: 0 bytes gives 3, as if no buffer
  // had been named, and 1 byte gives 9, too small. FW_EncodeDFWThresholds draws no such line and
  // answers 9 to both sizes.
  ruleset.cfgType = QREL_CFG_RULESET;
  PBUpdate_t update{};
  uint8_t buffer[64] = {};
  uint32_t word = 0;
  FWFlowConfig_t flow{};
  FWGlobalConfig_t global{};
  FWThresholds_t thresholds{};
  FWThresholds_t badType{};
  // Encoded into the full 64-byte buffer, so the expected 16 is about the message type and cannot
  // be confused with the 9 for a short buffer.
  badType.msgType = 5;
  FWEvent_t* event = nullptr;
  void* data = nullptr;
  // The closures read the variables when they run, not when the table is built, so a row that
  // changed a shared output would affect the rows after it.
  const std::vector<Row> rows = {
      {"FW_LoadConfigString: null text",
       [&] { return FW_LoadConfigString(nullptr, &opened, &commands); }, 3},
      {"FW_LoadConfigFile2: null stream",
       [&] { return FW_LoadConfigFile2(nullptr, "n", &opened, &commands); }, 3},
      {"FW_LoadConfigFile: missing file",
       [&] { return FW_LoadConfigFile("/nonexistent/c", &opened, &commands); }, 12},
      {"FW_EvaluateConfigFile: null handle",
       [&] { return FW_EvaluateConfigFile(nullptr, commands, nullptr, 0); }, 2},
      {"FW_EvaluateConfigFile: null list",
       [&] { return FW_EvaluateConfigFile(lib, nullptr, nullptr, 0); }, 3},
      {"FW_FreeConfigFile: null", [] { return FW_FreeConfigFile(nullptr); }, 3},

      {"FW_LoadPBConfig: length 0",
       [&] { return FW_LoadPBConfig(buffer, 0, QREL_CFG_RULESET, &pb); }, 3},
      {"FW_LoadPBConfigFile: null path",
       [&] { return FW_LoadPBConfigFile(nullptr, QREL_CFG_RULESET, &pb); }, 3},
      {"FW_EvaluatePBConfig: null handle",
       [&] { return FW_EvaluatePBConfig(nullptr, pb, nullptr); }, 3},
      {"FW_PostEvaluatePBConfig: null object",
       [&] { return FW_PostEvaluatePBConfig(lib, nullptr, nullptr); }, 3},
      {"FW_ModifyPBConfig: null object", [&] { return FW_ModifyPBConfig(nullptr, &update); }, 3},
      {"FW_BeginUpdatePBConfig: null", [] { return FW_BeginUpdatePBConfig(nullptr, nullptr); }, 3},
      {"FW_EndUpdatePBConfig: null", [] { return FW_EndUpdatePBConfig(nullptr); }, 3},
      {"FW_GetPBContext: null", [&] { return FW_GetPBContext(nullptr, &context); }, 3},
      {"FW_PBContextToBinary: size 0",
       [&] { return FW_PBContextToBinary(&context, buffer, 0, &word); }, 3},
      // A size of 0 names no buffer; a buffer of some bytes may be too small.
      {"FW_PBContextToBinary: a known type, size 0",
       [&] { return FW_PBContextToBinary(&ruleset, buffer, 0, &word); }, 3},
      {"FW_PBContextToBinary: a known type, one byte",
       [&] { return FW_PBContextToBinary(&ruleset, buffer, 1, &word); }, 9},
      {"FW_SavePBConfig: null object", [] { return FW_SavePBConfig(nullptr, "/tmp/x"); }, 3},
      {"FW_SavePBConfig2: null object", [] { return FW_SavePBConfig2(nullptr, stdout); }, 3},
      {"FW_FreePBConfig: null", [] { return FW_FreePBConfig(nullptr); }, 3},
      {"FW_PrintPBConfig: null object", [] { return FW_PrintPBConfig(nullptr, silent, nullptr); },
       3},
      {"FW_DumpPBConfig: null object", [] { return FW_DumpPBConfig(nullptr, silent, nullptr); }, 3},
      {"FW_GetPBVnicAddress: null object",
       [&] {
         // The call is refused before it has anything to count, so word can serve as both counts.
         FWAddress_t* macs = nullptr;
         FWAddress_t* ips = nullptr;
         pyx_port_t port{};
         return FW_GetPBVnicAddress(nullptr, &port, &macs, &word, &ips, &word);
       },
       3},

      {"FW_SaveConfigFile: null data", [] { return FW_SaveConfigFile(nullptr, 1, "/tmp/x"); }, 3},
      {"FW_LoadFlowConfigFile: null path", [&] { return FW_LoadFlowConfigFile(nullptr, &flow); },
       3},
      {"FW_LoadFlowConfig: length 0", [&] { return FW_LoadFlowConfig(buffer, 0, &flow); }, 3},
      {"FW_SaveFlowConfigFile: null path", [&] { return FW_SaveFlowConfigFile(nullptr, &flow); },
       3},
      {"FW_LoadGlobalConfigFile: null output",
       [] { return FW_LoadGlobalConfigFile("/tmp/x", nullptr); }, 3},
      {"FW_LoadGlobalConfig: null data", [&] { return FW_LoadGlobalConfig(nullptr, 1, &global); },
       3},
      {"FW_SaveGlobalConfig: null path", [&] { return FW_SaveGlobalConfig(nullptr, &global); }, 3},
      {"FW_SaveGlobalConfig2: null stream", [&] { return FW_SaveGlobalConfig2(nullptr, &global); },
       3},
      {"FW_LoadDFWThresholds: null data",
       [&] { return FW_LoadDFWThresholds(nullptr, 1, &thresholds); }, 3},
      {"FW_LoadDFWThresholdsFile: null path",
       [&] { return FW_LoadDFWThresholdsFile(nullptr, &thresholds); }, 3},
      {"FW_SaveDFWThresholdsFile: null thresholds",
       [] { return FW_SaveDFWThresholdsFile("/tmp/x", nullptr); }, 3},
      {"FW_EncodeDFWThresholds: null buffer",
       [&] { return FW_EncodeDFWThresholds(&thresholds, nullptr, 64); }, 3},
      {"FW_EncodeDFWThresholds: size 0",
       [&] { return FW_EncodeDFWThresholds(&thresholds, buffer, 0); }, 9},
      {"FW_EncodeDFWThresholds: one byte",
       [&] { return FW_EncodeDFWThresholds(&thresholds, buffer, 1); }, 9},
      {"FW_EncodeDFWThresholds: message type 5",
       [&] { return FW_EncodeDFWThresholds(&badType, buffer, sizeof buffer); }, 16},
      {"FW_PrintDFWThresholds: null function",
       [&] { return FW_PrintDFWThresholds(&thresholds, nullptr, stdout); }, 3},
      {"FW_PrintDFWThresholds: null stream, handed to the function",
       [&] { return FW_PrintDFWThresholds(&thresholds, silentFile, nullptr); }, 0},

      {"FW_GetFeatureFlag: null value", [] { return FW_GetFeatureFlag(0, nullptr); }, 5},
      {"FW_GetFeatureFlag: index 2", [&] { return FW_GetFeatureFlag(2, &word); }, 5},
      {"FW_SetFeatureFlag: index -1", [] { return FW_SetFeatureFlag(-1, 0); }, 5},

      {"FW_CreateEvent: null output", [] { return FW_CreateEvent(nullptr, 1, "s", 0); }, 3},
      {"FW_CreateEvent: null source", [&] { return FW_CreateEvent(&event, 1, nullptr, 0); }, 3},
      {"FW_AddEventMetaData: null event", [] { return FW_AddEventMetaData(nullptr, 0); }, 3},
      {"FW_GetEventBytes: null event", [&] { return FW_GetEventBytes(nullptr, &data, &word); }, 3},
      {"FW_DestroyEvent: null", [] { return FW_DestroyEvent(nullptr); }, 3},
  };
  EXPECT_EQ(mismatches(rows), "");
  // Made only after the table has run, because the odd-count check needs a live event; the rows
  // above must be refused without one.
  ASSERT_EQ(FW_CreateEvent(&event, 1, "s", 0), FW_STATUS_OK);
  // Metadata comes as keys with values, so a single string leaves a key without its value. The
  // event must survive the refusal, since the next line still destroys it.
  EXPECT_EQ(FW_AddEventMetaData(event, 1, "key"), 3u) << "an odd count";
  EXPECT_EQ(FW_DestroyEvent(event), FW_STATUS_OK);
}

// Covers the entry points for flows, IPFIX, containers and rule services. Only a few of these take
// a library handle; for those, the peer's opcode list again shows that nothing was sent.
TEST(ArgumentStatuses, FlowsIpfixAndServices) {
  FWFlowRecordsHandle_t records = nullptr;
  FWLiveRecordsHandle_t live = nullptr;
  FWFlowExclusion_t exclusion{};
  FWFlowRequestParams_t request{};
  uint32_t word = 0;
  void* data = nullptr;
  // A valid address to pair with length 0, so the length alone is at fault. One byte is enough
  // because a refused call has no reason to read it.
  uint8_t byte = 0;
  // One real record, so that in the row with count 1 the null vNIC text is what gets refused.
  FWFlowRecord_t flow{};
  ContainerNameSet_t* changed = nullptr;
  // Stays null as long as the refused RuleService_New rows write nothing, so rows that pass it on
  // hand over a null service.
  CQrelFWRuleService* service = nullptr;
  CannedPeer peer;
  pyx_port_t port{};
  const std::vector<Row> rows = {
      {"FW_ConfigureFilterFlowExclusion: null record",
       [] { return FW_ConfigureFilterFlowExclusion("f", nullptr); }, 3},
      {"FW_ConfigureFilterFlowCollection: null filter",
       [] { return FW_ConfigureFilterFlowCollection(nullptr, 0); }, 3},
      {"FW_DeleteFilterFlows: null filter", [] { return FW_DeleteFilterFlows(nullptr); }, 3},
      {"FW_AddFilterFlows: null kernel name",
       [&] { return FW_AddFilterFlows("f", "u", 0, nullptr, 0, 0, 0, &word); }, 3},
      {"FW_CreateFlowRecords: null host",
       [&] { return FW_CreateFlowRecords(&records, &word, 0, nullptr, 1); }, 3},
      {"FW_CreateFlowRecords: status 9",
       [&] { return FW_CreateFlowRecords(&records, &word, 0, "h", 9); }, 3},
      {"FW_CreateRealTimeFlowRecords: null filter",
       [&] { return FW_CreateRealTimeFlowRecords(&live, nullptr, "v", "h", 1); }, 3},
      {"FW_CreateRealTimeFlowErrorMsg: null host",
       [&] { return FW_CreateRealTimeFlowErrorMsg(&live, "v", nullptr, 1); }, 3},
      {"FW_CreateRealTimeFlowErrorMsg: null vNIC, an empty id",
       [&] {
         // This row's call succeeds and creates a message, so the row must free it. It uses its
         // own handle to keep the shared live one null for the rows that follow, and saves the
         // status first because the result of clearing is not what is being tested. If creation
         // failed, clearing a null handle would merely return 3.
         FWLiveRecordsHandle_t made = nullptr;
         const FWStatus_t status = FW_CreateRealTimeFlowErrorMsg(&made, nullptr, "h", 1);
         FW_ClearRealTimeFlowRecords(made);
         return status;
       },
       0},
      {"FW_GetFlowRecordsBinary: null handle",
       [&] { return FW_GetFlowRecordsBinary(nullptr, 0, &data, &word, &word); }, 3},
      {"FW_GetRealTimeFlowRecordsBinary: null handle",
       [&] { return FW_GetRealTimeFlowRecordsBinary(nullptr, 0, &data, &word, &word); }, 3},
      {"FW_GetRealTimeFlowErrorMsgBinary: null handle",
       [&] { return FW_GetRealTimeFlowErrorMsgBinary(nullptr, &data, &word); }, 3},
      {"FW_ClearFlowRecords: null", [] { return FW_ClearFlowRecords(nullptr); }, 3},
      {"FW_ClearRealTimeFlowRecords: null", [] { return FW_ClearRealTimeFlowRecords(nullptr); }, 3},
      {"FW_LoadFlowRequest: length 0", [&] { return FW_LoadFlowRequest(&byte, 0, &request); }, 3},

      {"IpfixController_LoadConfigFile: null path",
       [] { return IpfixController_LoadConfigFile(nullptr); }, 3},
      {"IpfixController_LoadConfig: length 0", [&] { return IpfixController_LoadConfig(&byte, 0); },
       3},
      {"IpfixController_SaveConfigFile: null path",
       [] { return IpfixController_SaveConfigFile(nullptr); }, 3},
      {"IpfixController_AddRecords: null records",
       [] { return IpfixController_AddRecords(nullptr, 1, "vnic"); }, 3},
      {"IpfixController_AddRecords: null vNIC text",
       [&] { return IpfixController_AddRecords(&flow, 1, nullptr); }, 3},
      {"IpfixController_PrintConfig: null printer",
       [] { return IpfixController_PrintConfig(nullptr, nullptr); }, 3},

      {"ContainerService_ApplyContainerSet: null set",
       [&] { return ContainerService_ApplyContainerSet(nullptr, &changed); }, 3},
      {"ContainerService_ApplyContainerSetData: length 0",
       [&] { return ContainerService_ApplyContainerSetData(&byte, 0, &changed); }, 3},
      {"ContainerService_LoadContainerSetFile: null path",
       [&] { return ContainerService_LoadContainerSetFile(nullptr, &changed); }, 3},
      {"ContainerService_SetConfigPath: null",
       [] { return ContainerService_SetConfigPath(nullptr); }, 3},
      {"ContainerService_Print: null function",
       [] { return ContainerService_Print(nullptr, nullptr); }, 3},
      {"ContainerService_FreeNameSet: null", [] { return ContainerService_FreeNameSet(nullptr); },
       3},
      {"FW_PrintContainerService: null function",
       [] { return FW_PrintContainerService(nullptr, nullptr); }, 3},

      {"RuleService_New: null message", [&] { return RuleService_New(nullptr, &service); }, 3},
      {"RuleService_NewFromFile: null path",
       [&] { return RuleService_NewFromFile(nullptr, &service); }, 3},
      {"RuleService_NewFromBuffer: size 0",
       [&] { return RuleService_NewFromBuffer(&byte, 0, &service); }, 3},
      {"RuleService_Free: null", [] { return RuleService_Free(nullptr); }, 3},
      {"RuleService_GetRuleSet: null service",
       [] { return RuleService_GetRuleSet(nullptr, nullptr); }, 3},
      {"RuleService_Apply: null handle", [&] { return RuleService_Apply(nullptr, &port, service); },
       3},
      {"RuleService_UpdateContainers: null names",
       [&] { return RuleService_UpdateContainers(peer.lib(), &port, service, nullptr); }, 3},
      {"RuleService_CleanupKernelRuleSets: null port",
       [&] { return RuleService_CleanupKernelRuleSets(peer.lib(), nullptr); }, 3},
      {"RuleService_CleanupUnusedContainers: null",
       [] { return RuleService_CleanupUnusedContainers(nullptr); }, 3},
  };
  EXPECT_EQ(mismatches(rows), "");
  EXPECT_EQ(exclusion.raw[0], 0);
  EXPECT_TRUE(peer.opcodes.empty());
}

// Without a firewall device no store can be made: the arguments and types
// must be answered first, with the numbers the header gives.
TEST(ArgumentStatuses, ServiceInsertionWithoutADevice) {
  // The threadsafe style starts the test binary again for the child instead of just forking, so
  // the child does not inherit a store or device state left in this process by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs only in the child, and has to end that process itself because EXPECT_EXIT judges how it
  // exits.
  const auto check = [] {
    // Real memory, so this row gets past the check that answers null with 1 and goes on to the
    // missing device, status 12.
    const uint8_t record[642] = {};
    PBContext_t context{};
    // These functions number their refusals differently from the tables above: a null argument
    // gives 1 and an unsuitable type 7, except that QrelTarn_SetConfigPath answers a null path
    // with 3. A type may suit one function and not another, so the bad values differ from row to
    // row.
    const std::vector<Row> rows = {
        {"QrelTarn_LoadConfigFile: null path", [] { return QrelTarn_LoadConfigFile(1, nullptr); },
         1},
        {"QrelTarn_LoadConfigFile: type 2", [] { return QrelTarn_LoadConfigFile(2, "/x"); }, 7},
        {"QrelTarn_SaveConfig: type 4", [] { return QrelTarn_SaveConfig(4); }, 7},
        {"QrelTarn_PrintConfig: null function",
         [] { return QrelTarn_PrintConfig(1, nullptr, nullptr); }, 1},
        {"QrelTarn_PrintConfig: type 9", [] { return QrelTarn_PrintConfig(9, silent, nullptr); },
         7},
        {"QrelTarn_HandleFilterEvent: null record",
         [] { return QrelTarn_HandleFilterEvent(nullptr, 0); }, 1},
        {"QrelTarn_LoadConfigData: null data",
         [] { return QrelTarn_LoadConfigData(1, nullptr, 4); }, 1},
        {"QrelTarn_LoadConfigData: type 5", [] { return QrelTarn_LoadConfigData(5, "x", 1); }, 7},
        {"QrelTarn_ApplyConfig: type 9", [] { return QrelTarn_ApplyConfig(9, nullptr); }, 7},
        {"QrelTarn_ContextToBinary: null buffer",
         [&] { return QrelTarn_ContextToBinary(&context, nullptr, 8, nullptr); }, 1},
        {"QrelTarn_SetConfigPath: type 1", [] { return QrelTarn_SetConfigPath(1, "/x"); }, 7},
        {"QrelTarn_SetConfigPath: null path", [] { return QrelTarn_SetConfigPath(3, nullptr); }, 3},
        // With arguments right, the missing device is what is reported.
        {"QrelTarn_HandleFilterEvent: a record",
         [&] { return QrelTarn_HandleFilterEvent(record, 0); }, 12},
    };
    const std::string wrong = mismatches(rows);
    // A failed expectation in the child would not reach the parent's results. The exit code
    // carries the verdict, and gtest shows the child's stderr when that code is not the expected
    // one.
    std::fputs(wrong.c_str(), stderr);
    std::exit(wrong.empty() ? 0 : 1);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

// These helpers return a bool or a plain value instead of a status, so they are called directly
// and not through a Row table. Every output is real, leaving the null text as the only reason to
// refuse; the outputs are shared between calls because their contents are not examined.
TEST(ArgumentStatuses, TextUtilitiesRefuseNullWithFalse) {
  int number = 0, index = 0, has = 0, count = 0;
  // The capacities passed below, 4 ethertypes and 8 protocols, must match these array sizes.
  uint16_t low = 0, high = 0, ethertypes[4];
  uint8_t protocols[8], uuid[16], macBytes[6], mask[6];
  in_addr v4{}, v4b{};
  in6_addr v6{}, v6b{};
  uint32_t id = 0;
  char out[32];
  EXPECT_FALSE(string2int(nullptr, 10, &number));
  EXPECT_FALSE(string2netportrange(nullptr, &low, &high));
  EXPECT_FALSE(string2ipv4net(nullptr, &v4, &v4b, &has));
  EXPECT_FALSE(string2ipv6net(nullptr, &v6, &v6b, &has));
  EXPECT_FALSE(string2macmask(nullptr, macBytes, mask));
  EXPECT_FALSE(string2macmaskwhole(nullptr, macBytes, mask));
  EXPECT_FALSE(string2macwhole(nullptr, macBytes));
  EXPECT_FALSE(string2vnicorvm(nullptr, uuid, &index, &has));
  EXPECT_FALSE(string2vnicorvmwhole(nullptr, uuid, &index, &has));
  EXPECT_FALSE(string2ethertypes(nullptr, ethertypes, 4, &count));
  EXPECT_FALSE(string2protocols(nullptr, protocols, 8, &count));
  EXPECT_FALSE(string2logcomponent(nullptr, &id));
  EXPECT_FALSE(sslinfo2string(nullptr, 4, out, sizeof out));
  // Here the text and its length of 3 are right, and the output size of 0 is what is refused.
  EXPECT_FALSE(sslinfo2string("1.2", 3, out, 0));
  // The two lookups have no false to return, so a null name yields a fixed number instead: 21 here
  // and 64 for the component id. Callers must compare with these before using the result as an
  // index.
  EXPECT_EQ(timeoutname2index(nullptr), 21);
  EXPECT_EQ(FW_GetComponentId(nullptr), 64u);
  PrintFlowExclusion(nullptr, nullptr, nullptr);  // prints nothing, and does not fail
}

}  // namespace
