/*
 * Runs shell scripts and a missing program through RunCommandWithStatus, one table row at a time,
 * and compares the returned flag and the reported status.
 */
#include "support/QrelFWRunCommandStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace QrelFirewall {
namespace {

TEST(RunCommandWithStatus, TellsHowTheChildEnded) {
  struct Case {
    const char* path;
    std::string script;
    bool started;
    int status;
  };
  const Case cases[] = {{"/bin/sh", "exit 0", true, 0},
                        {"/bin/sh", "exit 6", true, 6},
                        {"/bin/sh", "kill -9 $$", true, -1},
                        {"/nonexistent/program", "", false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string path = c.path, dashC = "-c", script = c.script;
    char* argv[] = {path.data(), dashC.data(), script.data(), nullptr};
    // No row expects 99, so a call that leaves status untouched fails even where 0 or -1 is
    // wanted.
    int status = 99;
    EXPECT_EQ(
        RunCommandWithStatus(c.path, argv, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &status),
        c.started);
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
}  // namespace QrelFirewall
