// Lines logged on a thread that holds them wait for the holder: written
// later in order to the sinks they were logged to, or never.
#include "support/QrelFWLogHold.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {
namespace {

std::vector<std::string> gErrors;

void errorHook(const char* format, va_list args) {
  char buffer[256];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  gErrors.push_back(buffer);
}

TEST(LogHold, HeldLinesAreWrittenInOrderToTheirSinksOnlyWhenReleased) {
  testing::LogCapture capture;
  // Errors get a hook of their own, so they land in gErrors and not in the capture.
  SetLogHooks(testing::captureHook, errorHook);
  gErrors.clear();
  LogHold first, second, dropped;
  // Fills a hold from a thread of its own and joins it, so the holds are filled one after another.
  // The scope covers only that thread, which is why the main thread's line below is written at
  // once.
  auto logOn = [](LogHold& hold, const char* name) {
    std::thread thread([&] {
      LogHold::Scope scope(hold);
      Log(LOG_DEBUG, "[DEBUG(%s)] %d%%\n", name, 50);
      // The "100%d" is an argument, not a format: it must come out unchanged, so held text may not
      // be formatted a second time on release.
      LogInfo("[INFO] %s %s\n", name, "100%d");
      LogError("[ERROR] %s\n", name);
    });
    thread.join();
  };
  // Filled in the opposite order to the releases below, to show that the order of release decides
  // and not the order of logging.
  logOn(second, "second");
  logOn(first, "first");
  logOn(dropped, "dropped");
  Log(LOG_INFO, "[INFO] %s\n", "not held");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[INFO] not held\n"});
  EXPECT_TRUE(gErrors.empty());
  EXPECT_EQ(first.size(), 3u);

  first.release();
  second.release();
  EXPECT_EQ(
      capture.lines(),
      (std::vector<std::string>{"[INFO] not held\n", "[DEBUG(first)] 50%\n", "[INFO] first 100%d\n",
                                "[DEBUG(second)] 50%\n", "[INFO] second 100%d\n"}));
  EXPECT_EQ(gErrors, (std::vector<std::string>{"[ERROR] first\n", "[ERROR] second\n"}));
  EXPECT_EQ(first.size(), 0u);
}

// Past its limit a hold keeps nothing more, not even a short line.
TEST(LogHold, AHoldPastItsLimitKeepsNothingMoreAndSaysSo) {
  testing::LogCapture capture;
  // Ten characters fit within 12, and three more would make 13, so "abc" overflows the hold. The
  // "d" alone would still fit but is dropped too, which leaves one line.
  LogHold hold(12);
  {
    LogHold::Scope scope(hold);
    LogInfo("%s", "0123456789");
    EXPECT_FALSE(hold.overflowed());
    LogInfo("%s", "abc");
    LogInfo("%s", "d");
  }
  EXPECT_TRUE(hold.overflowed());
  EXPECT_EQ(hold.size(), 1u);
  EXPECT_TRUE(capture.lines().empty());
}

// The end of a scope restores the hold that was current before it, so nested scopes unwind to
// outer and then to none.
TEST(LogHold, AScopeGivesBackTheHoldItReplaced) {
  LogHold outer, inner;
  EXPECT_EQ(LogHold::current(), nullptr);
  {
    LogHold::Scope a(outer);
    {
      LogHold::Scope b(inner);
      EXPECT_EQ(LogHold::current(), &inner);
    }
    EXPECT_EQ(LogHold::current(), &outer);
  }
  EXPECT_EQ(LogHold::current(), nullptr);
}

}  // namespace
}  // namespace QrelFirewall
