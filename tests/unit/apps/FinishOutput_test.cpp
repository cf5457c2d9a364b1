// Output that never reached its reader fails the command, with the reason
// where the system still has it.
#include "FinishOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Qrelioctl::FinishOutput;

namespace {

struct Outcome {
  int status;
  std::string err;
};

// Runs FinishOutput on `stream` after `write` and closes the stream.
Outcome finish(std::FILE* stream, int status, const std::function<void(std::FILE*)>& write) {
  testing::internal::CaptureStderr();
  write(stream);
  const int result = FinishOutput(stream, status);
  std::fclose(stream);
  return {result, testing::internal::GetCapturedStderr()};
}

std::FILE* fullDevice() {
  std::FILE* f = std::fopen("/dev/full", "w");
  if (f != nullptr) std::setvbuf(f, nullptr, _IOFBF, BUFSIZ);
  return f;
}

// A pipe nobody reads any more.
std::FILE* closedPipe() {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  close(fds[0]);
  return fdopen(fds[1], "w");
}

void someLines(std::FILE* f) {
  for (int i = 0; i < 3; ++i) std::fprintf(f, "line %d\n", i);
}

// More than a buffer, so a write fails before the last flush; the last
// line is still pending then.
void manyLines(std::FILE* f) {
  for (int i = 0; i < 4 * BUFSIZ / 8; ++i) std::fprintf(f, "line %d\n", i);
  std::fputs("end\n", f);
}

// A failed flush of its own leaves nothing for the last one to retry.
void linesFlushed(std::FILE* f) {
  someLines(f);
  std::fflush(f);
}

TEST(FinishOutput, LostOutputFailsTheCommand) {
  // A write to a closed pipe fails only while SIGPIPE is ignored; else the
  // process ends by the signal, as any program does.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);

  struct Case {
    const char* name;
    std::function<std::FILE*()> open;
    std::function<void(std::FILE*)> write;
    int status;  // what the command returned
    std::string err;
  };
  const std::string full = "ERROR: write error: No space left on device\n";
  const std::vector<Case> cases = {
      {"full, pending", fullDevice, someLines, 0, full},
      {"full, earlier write failed too", fullDevice, manyLines, 0, full},
      {"full, command failed too", fullDevice, someLines, 1, full},
      {"full, nothing left to flush", fullDevice, linesFlushed, 0, "ERROR: write error\n"},
      {"closed pipe", closedPipe, someLines, 0, "ERROR: write error: Broken pipe\n"},
  };
  for (const Case& c : cases) {
    std::FILE* stream = c.open();
    ASSERT_NE(stream, nullptr) << c.name;
    const Outcome r = finish(stream, c.status, c.write);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  sigaction(SIGPIPE, &before, nullptr);
}

TEST(FinishOutput, WrittenOutputKeepsTheCommandsStatus) {
  for (int status : {0, 1, 255}) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const Outcome r = finish(stream, status, manyLines);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
