/*
 * Checks the lookup of timeout names and the parser that fills an array from a list of numbers.
 * The parser must find exactly the requested count, and a refusal must log one warning with the
 * reason. A log capture around the calls shows that accepted lists log nothing.
 */
#include "support/QrelFWUtilTimeout.h"

#include <gtest/gtest.h>

#include <string>

#include "StringConcatWarning.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

TEST(TimeoutNames, IndexIgnoresCaseUnknownIs21) {
  EXPECT_EQ(timeoutname2index("dfw.tcp.first_packet"), 0);
  EXPECT_EQ(timeoutname2index("DFW.TCP.OPENING"), 1);
  EXPECT_EQ(timeoutname2index("dfw.ts_diff"), 19);
  EXPECT_EQ(timeoutname2index("dfw.tcp"), 21);
  EXPECT_EQ(timeoutname2index(""), 21);
  EXPECT_EQ(timeoutname2index(nullptr), 21);
  // Two names equal but for case would fail here, since one would return the other's index.
  for (int i = 0; i < kFWTimeoutCount; ++i)
    EXPECT_EQ(timeoutname2index(g_qrelfw_timeout_name[i]), i);
}

// Mixes both separators: values(5) gives "1,2,3:4,5".
std::string values(int count, int start = 1) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? (i % 3 ? "," : ":") : "") + std::to_string(start + i);
  return text;
}

TEST(String2Timeouts, ExactCountOfNonNegativeNumbers) {
  testing::LogCapture log;
  uint32_t v[20] = {};
  ASSERT_TRUE(string2timeouts(values(20).c_str(), v, 20));
  EXPECT_EQ(v[0], 1u);
  EXPECT_EQ(v[19], 20u);
  // Blanks and tabs separate too, and may stand at either end.
  ASSERT_TRUE(
      string2timeouts(" 2147483647\t0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ", v, 20));
  EXPECT_EQ(v[0], 2147483647u);
  EXPECT_TRUE(log.lines().empty());

  // Rows with a bad value still hold 5 + 1 + 14 = 20 items, so the count cannot be the cause.
  struct {
    std::string text;
    std::string warning;
  } bad[] = {
      {values(19), "[WARN] missing 1 timeout values\n\n"},
      {"", "[WARN] missing 20 timeout values\n\n"},
      {values(21), "[WARN] too many timeout values\n\n"},
      {values(5) + ",-3," + values(14), "[WARN] bad timeout value: -3\n\n"},
      {values(5) + ",x1," + values(14), "[WARN] bad timeout value: x1\n\n"},
      {values(5) + ",2147483648," + values(14), "[WARN] bad timeout value: 2147483648\n\n"},
      {values(5) + ",4294967296," + values(14), "[WARN] bad timeout value: 4294967296\n\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    testing::LogCapture capture;
    EXPECT_FALSE(string2timeouts(c.text.c_str(), v, 20));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], c.warning);
  }
}

}  // namespace
}  // namespace QrelFirewall
