/*
 * Checks RunCommand against real child processes: what it collects from both output streams, which
 * lengths it reports, how it feeds input and what it logs. Several cases go through shell(), which
 * lends the call guarded buffers and hands back texts and lengths; the others call RunCommand
 * directly, to pass null or zero-sized buffers or another program. A length argument carries the
 * capacity in and the result out, so it must be set again before it is reused.
 */
#include "support/QrelFWRunCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

// Runs a shell snippet; the child has no environment, so commands use full paths.
struct ChildRun {
  bool ok = false;
  std::string out;
  int outLength = 0;
  std::string err;
  int errLength = 0;
};

ChildRun shell(const std::string& script, int outCapacity = 4096, int errCapacity = 4096,
               const std::string& input = std::string()) {
  std::vector<std::string> args = {"/bin/sh", "-c", script};
  // These pointers refer into args, so args must stay unchanged until the call returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // One byte more than the capacity the call is told, filled with 'X'. With capacity 8, index 8 is
  // the guard and must still be 'X' afterwards.
  std::vector<char> out(static_cast<size_t>(outCapacity) + 1, 'X');
  std::vector<char> err(static_cast<size_t>(errCapacity) + 1, 'X');
  ChildRun r;
  r.outLength = outCapacity;
  r.errLength = errCapacity;
  r.ok = RunCommand("/bin/sh", argv.data(), out.data(), &r.outLength, err.data(), &r.errLength,
                    input.empty() ? nullptr : input.data(), static_cast<uint32_t>(input.size()));
  EXPECT_EQ(out[static_cast<size_t>(outCapacity)], 'X') << "written past the output capacity";
  EXPECT_EQ(err[static_cast<size_t>(errCapacity)], 'X') << "written past the error capacity";
  // outLength cannot size the text: it is -1 for no output, and 8 when seven characters were kept
  // in a capacity of 8.
  r.out = std::string(out.data(), strnlen(out.data(), static_cast<size_t>(outCapacity)));
  if (r.errLength > 0) r.err.assign(err.data(), static_cast<size_t>(r.errLength));
  return r;
}

class RunCommandTest : public ::testing::Test {
 protected:
  // A deadlock ends the test binary instead of hanging the suite.
  void SetUp() override { ::alarm(60); }
  void TearDown() override { ::alarm(0); }
};

TEST_F(RunCommandTest, CollectsOutputAndError) {
  ChildRun r = shell("printf hello; printf oops >&2; exit 3");
  EXPECT_TRUE(r.ok);  // the child's exit status is not the result
  EXPECT_EQ(r.out, "hello");
  EXPECT_EQ(r.outLength, 5);
  EXPECT_EQ(r.err, "oops");
  EXPECT_EQ(r.errLength, 4);
}

TEST_F(RunCommandTest, NothingPrintedGivesMinusOneAndEmptyText) {
  ChildRun r = shell("exit 0");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.outLength, -1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.errLength, 0);
}

// Capacity 8 holds seven characters and a terminator. Sixteen printed characters give length 8,
// equal to the capacity, which tells a cut text from an exact fit of seven with length 7.
TEST_F(RunCommandTest, OutputBeyondCapacityKeepsCapacityMinusOne) {
  ChildRun r = shell("printf 0123456789abcdef", 8, 16);
  EXPECT_EQ(r.out, "0123456");
  EXPECT_EQ(r.outLength, 8);
  ChildRun exact = shell("printf 0123456", 8, 16);
  EXPECT_EQ(exact.out, "0123456");
  EXPECT_EQ(exact.outLength, 7);
}

// A million bytes are far more than a pipe holds, so the child reaches its last printf only if
// error output is still drained after the 100-byte buffer is full.
TEST_F(RunCommandTest, MuchErrorOutputDoesNotBlock) {
  ChildRun r =
      shell("/usr/bin/head -c 1000000 /dev/zero | /usr/bin/tr '\\0' e >&2; printf done", 4096, 100);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "done");
  EXPECT_EQ(r.errLength, 100);
  EXPECT_EQ(r.err, std::string(100, 'e'));
}

TEST_F(RunCommandTest, InputIsFedWhileOutputIsRead) {
  // cat echoes while input still flows: both pipes must be served at once.
  std::string input(300000, 'i');
  // Marks at every 997th byte let the comparison show a lost or misplaced chunk that a uniform
  // text could hide.
  for (size_t k = 0; k < input.size(); k += 997) input[k] = 'k';
  std::vector<char*> argv = {const_cast<char*>("/bin/cat"), nullptr};
  std::vector<char> out(input.size() + 1);
  int outLength = static_cast<int>(out.size());
  ASSERT_TRUE(RunCommand("/bin/cat", argv.data(), out.data(), &outLength, nullptr, nullptr,
                         input.data(), static_cast<uint32_t>(input.size())));
  EXPECT_EQ(outLength, static_cast<int>(input.size()));
  EXPECT_EQ(std::string(out.data(), input.size()), input);
}

TEST_F(RunCommandTest, ChildThatIgnoresItsInput) {
  // One mebibyte outgrows the default pipe buffer on Linux, so input is left over when the child
  // exits. Writing to a pipe without a reader raises SIGPIPE, which by default would end the test
  // binary.
  std::string input(1 << 20, 'x');
  ChildRun r = shell("printf ignored", 4096, 4096, input);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "ignored");
  ChildRun gone = shell("exec 0<&-; exit 0", 4096, 4096, input);
  EXPECT_TRUE(gone.ok);
}

TEST_F(RunCommandTest, ZeroCapacityWritesNothing) {
  // Both buffers point at the middle, so a stray byte just before or after that spot changes the
  // guard.
  char guard[4] = {'G', 'G', 'G', 'G'};
  int outLength = 0, errLength = 0;
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                             const_cast<char*>("printf data; printf err >&2"), nullptr};
  ASSERT_TRUE(
      RunCommand("/bin/sh", argv.data(), guard + 2, &outLength, guard + 2, &errLength, nullptr, 0));
  EXPECT_EQ(std::string(guard, 4), "GGGG");
  EXPECT_EQ(outLength, -1);
  EXPECT_EQ(errLength, 0);
}

TEST_F(RunCommandTest, ProgramThatCannotStart) {
  testing::LogCapture log;
  std::vector<char*> argv = {const_cast<char*>("/nonexistent/helper"), nullptr};
  char out[16];
  int outLength = sizeof out;
  EXPECT_FALSE(RunCommand("/nonexistent/helper", argv.data(), out, &outLength, nullptr, nullptr,
                          nullptr, 0));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "[ERROR] Failed to fork child process (/nonexistent/helper), status: 2\n\n"}));
}

TEST_F(RunCommandTest, DebugLinesAtUtilLevel) {
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                             const_cast<char*>("exit 4"), nullptr};
  {
    testing::LogCapture quiet;
    ASSERT_TRUE(RunCommand("/bin/sh", argv.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(quiet.lines().empty());
  }
  testing::LogCapture log;
  testing::ScopedLevel level(FW_LOG_UTIL, 1);
  ASSERT_TRUE(RunCommand("/bin/sh", argv.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  // Three argument lines, then fork and reap, make five. It is an ASSERT because the indexing
  // below would run past a shorter list.
  ASSERT_GE(log.lines().size(), 5u);
  EXPECT_EQ(log.lines()[0], "[DEBUG(util)] RunCommand: args[0](/bin/sh)\n");
  EXPECT_EQ(log.lines()[2], "[DEBUG(util)] RunCommand: args[2](exit 4)\n");
  EXPECT_EQ(log.lines()[3].rfind("[DEBUG(util)] Forked child /bin/sh: ", 0), 0u);
  EXPECT_EQ(log.lines()[4], "[DEBUG(util)] Reaped child /bin/sh, exit status = 4\n\n");
}

}  // namespace
}  // namespace QrelFirewall
