// Output that never reached its reader fails the command, with the reason
// where the system still has it.
#include "FinishOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KeptReasonOutput.h"

using Qrelioctl::FinishOutput;
using Qrelioctl::KeptReasonOutput;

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

// One write larger than the buffer goes past it straight to the sink.
void oneLargeWrite(std::FILE* f) {
  const std::string block(4 * BUFSIZ, 'x');
  std::fwrite(block.data(), 1, block.size(), f);
}

// A stream that keeps its first failure names the reason however the
// command wrote and flushed: nothing may be left for the last flush to fail
// on.  A descriptor open only for reading stands for a closed one.
TEST(FinishOutput, AKeptFirstFailureNamesItsReasonEveryTime) {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);

  struct Sink {
    const char* name;
    std::function<int()> open;
    std::string err;
  };
  const std::vector<Sink> sinks = {
      {"full", [] { return open("/dev/full", O_WRONLY); },
       "ERROR: write error: No space left on device\n"},
      {"closed pipe",
       [] {
         int fds[2];
         if (pipe(fds) != 0) return -1;
         close(fds[0]);
         return fds[1];
       },
       "ERROR: write error: Broken pipe\n"},
      {"closed", [] { return open("/dev/null", O_RDONLY); },
       "ERROR: write error: Bad file descriptor\n"},
  };
  struct Writer {
    const char* name;
    std::function<void(std::FILE*)> write;
  };
  const std::vector<Writer> writers = {
      {"pending", someLines},
      {"earlier write failed too", manyLines},
      {"nothing left to flush", linesFlushed},
      {"past the buffer", oneLargeWrite},
  };
  for (const Sink& sink : sinks) {
    for (const Writer& writer : writers) {
      const std::string what = std::string(sink.name) + ", " + writer.name;
      const int fd = sink.open();
      ASSERT_GE(fd, 0) << what;
      {
        KeptReasonOutput output(fd);
        ASSERT_NE(output.stream(), nullptr) << what;
        testing::internal::CaptureStderr();
        writer.write(output.stream());
        const int result = FinishOutput(output.stream(), 0, [&] { return output.firstFailure(); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(err, sink.err) << what;
      }
      close(fd);
    }
  }
  sigaction(SIGPIPE, &before, nullptr);
}

// Written output reaches the descriptor whole, and the status stands.
TEST(FinishOutput, AKeptReasonStreamPassesWrittenOutputThrough) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 4 * BUFSIZ / 8; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += "end\n" + std::string(4 * BUFSIZ, 'x');
  {
    KeptReasonOutput output(fileno(file));
    testing::internal::CaptureStderr();
    manyLines(output.stream());
    oneLargeWrite(output.stream());
    EXPECT_EQ(FinishOutput(output.stream(), 255, [&] { return output.firstFailure(); }), 255);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output.firstFailure(), 0);
  }
  std::rewind(file);
  std::string written(expected.size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  EXPECT_EQ(written, expected);
  std::fclose(file);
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
