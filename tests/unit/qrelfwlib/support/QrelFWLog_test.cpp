/*
 * Checks where log lines go, the preset table of components, the parsing of component names and
 * the building of log formats. Two hooks render each line into gGeneral or gError, and the LogSink
 * fixture installs both and empties the lists before each test. Log and LogInfo reach the general
 * hook, LogError the error hook. Hooks and component table are shared by the whole process, so
 * what a test changes has to be put back.
 */
#include "support/QrelFWLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace QrelFirewall {
namespace {

std::vector<std::string> gGeneral;
std::vector<std::string> gError;

// Expands the line inside the hook, while the va_list is still valid; text past 511 characters is
// cut.
std::string render(const char* format, va_list args) {
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}
void generalHook(const char* format, va_list args) {
  gGeneral.push_back(render(format, args));
}
void errorHook(const char* format, va_list args) {
  gError.push_back(render(format, args));
}

class LogSink : public ::testing::Test {
 protected:
  void SetUp() override {
    gGeneral.clear();
    gError.clear();
    SetLogHooks(generalHook, errorHook);
  }
  // Without hooks Log goes to the system log again, so later tests do not write into these lists.
  void TearDown() override {
    SetLogHooks(nullptr, nullptr);
    g_qrelfw_verbose[FW_LOG_UTIL].level = 0;
  }
};

TEST_F(LogSink, HooksReceiveEveryPriorityAndTheirSlot) {
  Log(LOG_DEBUG, "[DEBUG(%s)] x %d\n", LogName(FW_LOG_CMD), 1);
  Log(LOG_INFO, "[INFO] i\n");
  Log(LOG_WARNING, "[WARN] w\n");
  Log(LOG_ERR, "[ERROR] e\n");
  Log(5, "odd %s\n", "priority");  // any priority reaches an installed hook
  LogInfo("[INFO] via info\n");
  LogError("[ERROR] via error\n");
  EXPECT_EQ(gGeneral,
            (std::vector<std::string>{"[DEBUG(cmd)] x 1\n", "[INFO] i\n", "[WARN] w\n",
                                      "[ERROR] e\n", "odd priority\n", "[INFO] via info\n"}));
  EXPECT_EQ(gError, (std::vector<std::string>{"[ERROR] via error\n"}));
}

// The error hook serves LogError only: a Log call does not fall back to it, even at LOG_ERR.
TEST_F(LogSink, ErrorHookAloneLeavesLogOnTheSystemLog) {
  SetLogHooks(nullptr, errorHook);
  Log(LOG_ERR, "[ERROR] to syslog\n");
  EXPECT_TRUE(gGeneral.empty());
  EXPECT_TRUE(gError.empty());
}

// The same priority 5 is accepted above while a hook is installed. EXPECT_DEATH runs the statement
// in a child process, so the abort does not end the test program.
TEST(LogSinkDeath, InvalidPriorityWithoutHookAborts) {
  SetLogHooks(nullptr, nullptr);
  EXPECT_DEATH(Log(5, "x\n"), "");
}

TEST(LogComponents, PresetTable) {
  const char* names[] = {"misc",  "api",     "library", "lexer",    "parser", "io",       "msgbuf",
                         "cmd",   "address", "rule",    "protocol", "util",   "protobuf", "tarn",
                         "ipfix", "flow",    "filter",  "trie",     "cache"};
  ASSERT_EQ(g_qrelfw_max_component, 19u);
  for (uint32_t i = 0; i < 19; ++i) {
    EXPECT_STREQ(g_qrelfw_verbose[i].name, names[i]);
    EXPECT_EQ(g_qrelfw_verbose[i].registered, 1u);
    EXPECT_EQ(g_qrelfw_verbose[i].level, 0);
  }
  // The table has room past the presets, and the first slot after them is still unregistered.
  EXPECT_EQ(g_qrelfw_verbose[19].registered, 0u);
}

// Names match in any case but must match whole, so "cache " with its blank fails. Numbers follow C
// notation: 0x12 is 18 and 010 is 8. Accepted are 0 to 63 and 255, the value of "all"; 64 and 254
// are refused.
TEST(LogComponents, String2LogComponent) {
  struct {
    const char* text;
    bool ok;
    uint32_t id;
  } cases[] = {
      {"ALL", true, 255},   {"all", true, 255},   {"Cache", true, 18},
      {"misc", true, 0},    {"0x12", true, 18},   {"63", true, 63},
      {"255", true, 255},   {"010", true, 8},     {"0", true, 0},
      {"64", false, 0},     {"254", false, 0},    {"256", false, 0},
      {"12abc", false, 0},  {"", false, 0},       {"0x", false, 0},
      {"nosuch", false, 0}, {"cache ", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 1234, so a success that left the id unwritten would be noticed.
    uint32_t id = 1234;
    EXPECT_EQ(string2logcomponent(c.text, &id), c.ok);
    if (c.ok) {
      EXPECT_EQ(id, c.id);
    }
  }
  uint32_t id;
  EXPECT_FALSE(string2logcomponent(nullptr, &id));
}

TEST_F(LogSink, ComponentFormatNeverTreatsTheNameAsConversions) {
  // A registered name may hold '%'; it must print literally.
  char saved[16];
  // Slot 40 belongs to the shared table, so its whole name is saved here and copied back after
  // use.
  std::memcpy(saved, g_qrelfw_verbose[40].name, sizeof saved);
  std::snprintf(g_qrelfw_verbose[40].name, 16, "%s", "a%n%s");
  std::string format = ComponentLogFormat(LOG_WARNING, 40, "value %d");
  // Each '%' of the name is doubled, while the caller's own %d stays a conversion. Formatting then
  // turns "a%%n%%s" back into "a%n%s" and fills in the 7.
  EXPECT_EQ(format, "[WARN(a%%n%%s)] value %d\n");
  Log(LOG_WARNING, format.c_str(), 7);  // NOLINT: built format, name escaped
  ASSERT_EQ(gGeneral.size(), 1u);
  EXPECT_EQ(gGeneral[0], "[WARN(a%n%s)] value 7\n");
  std::memcpy(g_qrelfw_verbose[40].name, saved, sizeof saved);

  EXPECT_EQ(ComponentLogFormat(LOG_DEBUG, FW_LOG_API, "x"), "[DEBUG(api)] x\n");
  EXPECT_EQ(ComponentLogFormat(LOG_INFO, FW_LOG_API, "x"), "[INFO(api)] x\n");
  EXPECT_EQ(ComponentLogFormat(LOG_ERR, FW_LOG_API, "x"), "[ERROR(api)] x\n");
}

}  // namespace
}  // namespace QrelFirewall
