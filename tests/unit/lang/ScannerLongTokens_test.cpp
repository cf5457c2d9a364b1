// Tokens far longer than the scanner's buffer: a comment is skipped and the
// line count goes on after it; a token the language cannot use is refused with
// its usual error and status, its text cut to the message's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "LangParseHarness.h"
#include "kernel/QrelFWCmdConfig.h"
#include "lang/LangStreamInput.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// One mebibyte, 1048576 characters, the length of the long run in each case of the table.
constexpr size_t kLong = 1 << 20;

// One script and the outcome it must have. With status 0 the test does not look at the error text,
// so those cases leave it empty.
struct LongTokenCase {
  const char* name;
  std::string text;
  FWStatus_t status;  // 0: accepted
  std::string error;  // the error line's start
};

std::vector<LongTokenCase> longTokenCases() {
  const std::string command = "create ruleset 'r';";
  return {
      {"block comment", "/*" + std::string(kLong, '\n') + "*/" + command, 0, ""},
      {"line comment", "#" + std::string(kLong, 'c') + "\r\n" + command, 0, ""},
      {"blanks", std::string(kLong, ' ') + command, 0, ""},
      {"comment then error", "/*" + std::string(kLong, '\n') + "*/\nx;", 16,
       "[ERROR] [<cmd>:" + std::to_string(kLong + 2) + "] syntax error"},
      {"string", "create ruleset '" + std::string(kLong, 's') + "';", 31,
       "[ERROR] [<cmd>:1] identifier too long - 'sss"},
      {"identifier", "create ruleset " + std::string(kLong, 'i') + ";", 31,
       "[ERROR] [<cmd>:1] identifier is too long - iii"},
      {"number", "set timeout 'dfw.ip.frag' to " + std::string(kLong, '7') + ";", 16,
       "[ERROR] [<cmd>:1] decimal integer overflows - 777"},
      {"hex number", "set timeout 'dfw.ip.frag' to 0x" + std::string(kLong, 'f') + ";", 16,
       "[ERROR] [<cmd>:1] hex integer overflows - 0xfff"},
      {"unclosed comment", command + "/*" + std::string(kLong, 'x'), 16,
       "[ERROR] [<cmd>:1] syntax error, unexpected double-quoted string"},
      {"unclosed string", "create ruleset '" + std::string(kLong, 'x'), 16,
       "[ERROR] [<cmd>:1] Unrecognized token:  '"},
  };
}

TEST(ScannerLongTokens, AreSkippedOrRefusedAsShortOnesAre) {
  for (const LongTokenCase& c : longTokenCases()) {
    const ParseOutcome outcome = parseText(c.text);
    if (c.status == 0) {
      EXPECT_EQ(outcome.result, 0) << c.name;
      // A failed assert ends the whole test, not just this case, because the next line goes
      // through the pointer.
      ASSERT_NE(outcome.commands, nullptr) << c.name;
      EXPECT_EQ(outcome.commands->size(), 1u) << c.name;
      continue;
    }
    EXPECT_EQ(outcome.status, c.status) << c.name;
    const std::string error = onlyError(outcome);
    // A search that may start at position 0 only is a prefix test: the rest of the message, with
    // the cut token in it, is left open.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error.substr(0, 80);
    // Bounds the message, so a token of a mebibyte cannot have been copied into it whole.
    EXPECT_LT(error.size(), 300u) << c.name;
  }
}

// Changes the scanner's buffer limit for one scope and puts back the value it found, also when a
// failed assert returns early, so later tests keep their limit.
class ScopedBufferLimit {
 public:
  explicit ScopedBufferLimit(size_t bytes) : mSaved(LangScanBufferLimit()) {
    LangSetScanBufferLimit(bytes);
  }
  ~ScopedBufferLimit() { LangSetScanBufferLimit(mSaved); }

 private:
  size_t mSaved;
};

// A token is held whole while it is read, so one longer than the buffer
// limit is refused, and a comment left open on an endless stream ends there.
TEST(ScannerLongTokens, ATokenPastTheBufferLimitIsRefused) {
  // The limit is 1048576 bytes: the comment of 900000 fits under it, the one of 3145728 does not.
  ScopedBufferLimit limit(1 << 20);
  const ParseOutcome fits = parseText("/*" + std::string(900000, 'c') + "*/ create ruleset 'r';");
  EXPECT_EQ(fits.result, 0);
  const ParseOutcome past = parseText("/*" + std::string(3 << 20, 'c') + "*/ create ruleset 'r';");
  EXPECT_EQ(past.status, 16u);
  EXPECT_EQ(onlyError(past), "[ERROR] [<cmd>:1] fatal error - scanner input buffer overflow");

  // Bytes handed out so far. It is also the stream's cookie, so it must outlive the stream, and
  // zero marks the first read.
  size_t delivered = 0;
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    auto* count = static_cast<size_t*>(cookie);
    const char* text = *count == 0 ? "/*" : "c";
    // The first read gives just the two bytes that open a comment; later ones fill the buffer with
    // c. No read returns 0, so the input has no end and the scanner has to stop by itself.
    const size_t step = *count == 0 ? 2 : size;
    std::memset(buffer, text[0], step);
    if (*count == 0) std::memcpy(buffer, text, 2);
    *count += step;
    return static_cast<ssize_t>(step);
  };
  FILE* endless = fopencookie(&delivered, "r", io);
  ASSERT_NE(endless, nullptr);
  FWParseError_t record{};
  FWStatus_t status = 0;
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  int readError = 0;
  EXPECT_EQ(LangParseStream(endless, "s", &status, &list, &config, &record, &readError), 1);
  std::fclose(endless);
  EXPECT_EQ(status, 16u);
  EXPECT_STREQ(record.message, "fatal error - scanner input buffer overflow");
  EXPECT_EQ(list, nullptr);
  // Fewer than 3145728 bytes were taken, three times the limit, so reading stopped soon after the
  // limit was met.
  EXPECT_LT(delivered, size_t{3} << 20);
}

}  // namespace
