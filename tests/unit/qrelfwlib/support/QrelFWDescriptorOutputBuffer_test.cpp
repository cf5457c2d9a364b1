/*
 * Checks a stream buffer that writes to a file descriptor, by running it beneath a std::fstream.
 * The first test runs the same script on an ordinary file stream and on the buffer, then compares
 * the two files byte for byte. The second gives the buffer a descriptor that cannot be written and
 * checks when the failure shows and that it stays. Both work in a scratch directory made for each
 * test.
 */
#include "support/QrelFWDescriptorOutputBuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/QrelFWFileDescriptor.h"

namespace QrelFirewall {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DescriptorOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/qrel_descout_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The savers' serialisers write, put, seek back and ask the position: over
// a descriptor the bytes must be those a file stream writes.
TEST_F(DescriptorOutput, WritesWhatAFileStreamWrites) {
  using Script = std::function<void(std::ostream&)>;
  struct Case {
    const char* what;
    Script script;
  };
  const std::string big(200000, 'b');
  const Case cases[] = {
      {"nothing", [](std::ostream&) {}},
      {"a short text", [](std::ostream& out) { out << "short text"; }},
      {"one write larger than the buffer",
       [&](std::ostream& out) { out.write(big.data(), static_cast<std::streamsize>(big.size())); }},
      {"single characters past the buffer",
       [](std::ostream& out) {
         for (int i = 0; i < 150000; ++i) out.put(static_cast<char>('a' + i % 26));
       }},
      {"small writes then a large one",
       [&](std::ostream& out) {
         for (int i = 0; i < 1000; ++i) out << "line " << i << '\n';
         out.write(big.data(), static_cast<std::streamsize>(big.size()));
       }},
      {"back to the start to write over",
       [](std::ostream& out) {
         // The second text is shorter and nothing is truncated, so the tail of the first remains:
         // "secondattempt, longer".
         out << "first attempt, longer";
         out.seekp(0);
         out << "second";
       }},
      {"back to the start after a large write",
       [&](std::ostream& out) {
         out.write(big.data(), static_cast<std::streamsize>(big.size()));
         out.seekp(0);
         out << "head";
       }},
      {"positions asked and sought",
       [](std::ostream& out) {
         // Here `at` is 10. X replaces a, the position is then 11, and "11" replaces bc. Two back
         // from the end is 11 again, so YZ replaces that number and the file ends as
         // 0123456789XYZ.
         out << "0123456789";
         const auto at = out.tellp();
         out << "abc";
         out.seekp(at);
         out << "X" << static_cast<long long>(out.tellp());
         out.seekp(-2, std::ios::end);
         out << "YZ";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path expected = dir / "expected";
    const fs::path actual = dir / "actual";
    {
      std::fstream reference(expected, std::ios::out | std::ios::binary | std::ios::trunc);
      c.script(reference);
      ASSERT_TRUE(reference.good());
    }
    FileDescriptor fd(::open(actual.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_GE(fd.get(), 0);
    {
      // Declared before the stream that points to it, so the stream is destroyed first.
      DescriptorOutputBuffer buffer(fd.get());
      std::fstream stream;
      // fstream has its own rdbuf(), which takes no argument and hides the one that sets a buffer.
      // The cast reaches the setter in the base class.
      static_cast<std::ios&>(stream).rdbuf(&buffer);
      c.script(stream);
      // Bytes may still be waiting in the buffer, so the file is complete only after this.
      stream.flush();
      EXPECT_TRUE(stream.good());
      EXPECT_FALSE(buffer.failed());
    }
    EXPECT_EQ(slurp(actual), slurp(expected));
  }
}

TEST_F(DescriptorOutput, AFailedWriteIsSeen) {
  struct Case {
    const char* what;
    size_t size;
    bool failsWhileWriting;  // else only when flushed
  };
  const Case cases[] = {
      {"within the buffer", 100, false},
      {"past the buffer", 300000, true},
  };
  const fs::path file = dir / "file";
  { std::ofstream(file) << "x"; }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Open for reading only: every write fails.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    DescriptorOutputBuffer buffer(fd.get());
    std::fstream stream;
    static_cast<std::ios&>(stream).rdbuf(&buffer);
    const std::string text(c.size, 't');
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // 100 bytes fit in the buffer, so the write succeeds and the error appears at the flush.
    // 300000 do not fit, so the descriptor is written to, and fails, during the write itself.
    EXPECT_EQ(stream.bad(), c.failsWhileWriting);
    stream.flush();
    EXPECT_TRUE(stream.bad());
    EXPECT_TRUE(buffer.failed());
    // Later writes do not hide it.
    stream.clear();
    stream << "more";
    stream.flush();
    // clear() resets the stream's state but not the buffer's: the failure is remembered there, and
    // the stream turns bad again.
    EXPECT_TRUE(buffer.failed());
    EXPECT_TRUE(stream.bad());
  }
}

}  // namespace
}  // namespace QrelFirewall
