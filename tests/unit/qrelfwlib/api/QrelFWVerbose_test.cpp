// Log components and levels, FW_Log, the printing hook and
// the shared entry-point shape.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "../support/LogCapture.h"
#include "qrelfw/FWLib.h"
#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWPrettyPrinting.h"

using namespace QrelFirewall;
using QrelFirewall::testing::LogCapture;

namespace {

// Restores the component table after a test that registers or sets levels.
class ComponentTest : public ::testing::Test {
 protected:
  // The table and its count are globals of the library and are saved together, since one without
  // the other would leave names and ids out of step.
  void SetUp() override {
    std::memcpy(saved, g_qrelfw_verbose, sizeof saved);
    savedCount = g_qrelfw_max_component;
  }
  void TearDown() override {
    std::memcpy(g_qrelfw_verbose, saved, sizeof saved);
    g_qrelfw_max_component = savedCount;
  }
  // The copies use the size of this array, so it has to match the library's table exactly.
  FWLogComponent_t saved[kFWMaxLogComponents];
  uint32_t savedCount = 0;
};

TEST_F(ComponentTest, RegistersUpToSixtyFourNamesOfFifteenCharacters) {
  uint32_t id = 0;
  EXPECT_EQ(FW_RegisterComponent("fifteen-chars-x", &id), FW_STATUS_OK);
  // Ids 0 to 18 are taken by the built-in components, so the first one registered gets 19.
  EXPECT_EQ(id, 19u);
  EXPECT_STREQ(FW_GetComponentName(19), "fifteen-chars-x");
  // Lookup ignores case, while the name above comes back just as it was registered.
  EXPECT_EQ(FW_GetComponentId("FIFTEEN-chars-X"), 19u);
  EXPECT_EQ(FW_RegisterComponent("sixteen-chars-xy", &id), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_RegisterComponent(nullptr, &id), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_RegisterComponent("x", nullptr), FW_STATUS_INVALID_ARGUMENT);
  while (FW_GetMaxComponent() < 64) ASSERT_EQ(FW_RegisterComponent("filler", &id), FW_STATUS_OK);
  // The same name was registered again and again, so duplicates are accepted and each takes a new
  // id, up to 63.
  EXPECT_EQ(id, 63u);
  EXPECT_EQ(FW_RegisterComponent("one-too-many", &id), FW_STATUS_MAX_COMPONENTS);
  EXPECT_EQ(FW_GetMaxComponent(), 64u);
  // A component cannot be removed again, which is why the fixture puts the old table back.
  EXPECT_EQ(FW_UnregisterComponent(19), FW_STATUS_NOT_SUPPORTED);
}

TEST_F(ComponentTest, NamesAndIds) {
  EXPECT_EQ(FW_GetComponentId("API"), 1u);
  EXPECT_EQ(FW_GetComponentId("cache"), 18u);
  // The answer for an unknown name is 64, the table's size, which no component can have as its id.
  EXPECT_EQ(FW_GetComponentId("nothing"), 64u);
  EXPECT_EQ(FW_GetComponentId(nullptr), 64u);
  EXPECT_STREQ(FW_GetComponentName(255), "all");
  EXPECT_STREQ(FW_GetComponentName(19), "unknown");
  EXPECT_STREQ(FW_GetComponentName(5), "io");
}

TEST_F(ComponentTest, LevelsForOneOrAllComponents) {
  // The id 255 stands for all components, here and in FW_GetComponentName.
  FW_SetVerboseLevel(255, 2);
  for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(g_qrelfw_verbose[i].level, 2) << i;
  {
    LogCapture log;
    FW_SetVerboseLevel(19, 3);
    EXPECT_TRUE(log.contains("[WARN] attempting to set verbose level of unknown component 19"));
    // The refused id must leave its slot as it was, although the slot exists in the table.
    EXPECT_EQ(g_qrelfw_verbose[19].level, saved[19].level);
    FW_SetVerboseLevel(7, 0);
    EXPECT_TRUE(log.contains("[DEBUG(api)] set component cmd log level to 0"));
  }
  uint32_t level = 9;
  LogCapture log;
  EXPECT_EQ(FW_GetVerboseLevel(7, &level), FW_STATUS_OK);
  EXPECT_EQ(level, 0u);
  EXPECT_TRUE(log.contains("[DEBUG(api)] got component 7 (cmd) log level 0"));
  // Component 7 is valid here, so the status comes from the null output alone.
  EXPECT_EQ(FW_GetVerboseLevel(7, nullptr), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_GetVerboseLevel(40, &level), FW_STATUS_COMPONENT_NOT_FOUND);
  EXPECT_TRUE(log.contains("[WARN] attempting to get verbose level of unknown component 40"));
}

TEST_F(ComponentTest, LogLinesCarryTheComponentWhateverItsLevel) {
  LogCapture log;
  // The first argument is the priority and only picks the word in brackets: 6 is INFO, 7 DEBUG, 4
  // WARN and 3 ERROR.
  EXPECT_EQ(FW_Log(6, 1, "value %d of %s", 7, "x"), FW_STATUS_OK);
  EXPECT_EQ(FW_Log(7, 1, "d"), FW_STATUS_OK);
  EXPECT_EQ(FW_Log(4, 1, "w"), FW_STATUS_OK);
  EXPECT_EQ(FW_Log(3, 1, "e"), FW_STATUS_OK);
  for (const char* line :
       {"[INFO(api)] value 7 of x\n", "[DEBUG(api)] d\n", "[WARN(api)] w\n", "[ERROR(api)] e\n"}) {
    EXPECT_TRUE(log.contains(line)) << line;
  }
}

TEST_F(ComponentTest, LogRefusesBadPriorityComponentOrFormat) {
  LogCapture log;
  // The accepted priorities are not one range: 5 lies between 4 and 6 and is refused.
  EXPECT_EQ(FW_Log(5, 1, "x"), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_TRUE(log.contains("[ERROR] invalid log level 5"));
  EXPECT_EQ(FW_Log(6, 19, "x"), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_TRUE(log.contains("[ERROR] invalid log component 19"));
  // The two refusals above have already logged, so the null format is checked against the number
  // of lines so far.
  const size_t lines = log.lines().size();
  EXPECT_EQ(FW_Log(6, 1, nullptr), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(log.lines().size(), lines) << "nothing logged for a null format";
}

TEST_F(ComponentTest, ARegisteredNameIsNeverTakenAsAFormat) {
  uint32_t id = 0;
  // If this name were pasted into the format string, its %s and %n would consume the caller's
  // arguments and %n would write through one. It must come out literally, with the 3 going to the
  // caller's own %d.
  ASSERT_EQ(FW_RegisterComponent("n%s%n%d", &id), FW_STATUS_OK);
  LogCapture log;
  EXPECT_EQ(FW_Log(6, id, "count %d", 3), FW_STATUS_OK);
  EXPECT_TRUE(log.contains("[INFO(n%s%n%d)] count 3\n"));
}

int g_printed = 0;
int countingPrinter(void*, const char*, ...) {
  return ++g_printed;
}

TEST(PrettyPrinting, InstallsAndRemovesTheHook) {
  int context = 0;
  FW_SetLibPrettyPrinting(countingPrinter, &context);
  EXPECT_EQ(g_qrelfw_pretty_printing, &countingPrinter);
  EXPECT_EQ(g_qrelfw_pretty_printing_context, &context);
  // No fixture restores the hook, and the context is a local variable, so both must be cleared
  // before the test returns.
  FW_SetLibPrettyPrinting(nullptr, nullptr);
  EXPECT_EQ(g_qrelfw_pretty_printing, nullptr);
}

TEST(EntryPoint, ConvertsEveryFailureIntoAStatus) {
  QrelFirewall::testing::ScopedLevel api(FW_LOG_API, 1);
  // The made-up handle only has to differ from null; the bodies run below never use it.
  auto lib = reinterpret_cast<FWLibHandle_t>(0x1);
  LogCapture log;
  // The body would return ok, so this status shows that a null handle overrides it.
  EXPECT_EQ(RunEntryPoint("FW_Test", nullptr, [] { return FW_STATUS_OK; }),
            FW_STATUS_INVALID_LIB_HANDLE);
  EXPECT_TRUE(log.contains("[DEBUG(api)] FW_Test.\n"));
  EXPECT_TRUE(log.contains("[DEBUG(api)] FW_Test: invalid lib handle\n"));
  // The library's own exception carries its status, 4, and its text into the warning. The foreign
  // exception after it becomes an unknown error instead.
  EXPECT_EQ(RunEntryPoint("FW_Test", lib,
                          []() -> FWStatus_t { throw CInvalidInputDataException("garbled"); }),
            FW_STATUS_INVALID_INPUT_BUFFER);
  EXPECT_TRUE(log.contains("[WARN] error 4: garbled\n"));
  EXPECT_EQ(
      RunEntryPoint("FW_Test", lib, []() -> FWStatus_t { throw std::runtime_error("not ours"); }),
      FW_STATUS_UNKNOWN_ERROR);
  EXPECT_TRUE(log.contains("[WARN] FW_Test: encountered internal error\n"));
  // A status that the body returns itself passes through unchanged, and its text ends the debug
  // line.
  EXPECT_EQ(RunEntryPoint("FW_Test", lib, [] { return FW_STATUS_NO_RULE; }), FW_STATUS_NO_RULE);
  EXPECT_TRUE(log.contains("[DEBUG(api)] FW_Test: no rule\n"));
}

}  // namespace
