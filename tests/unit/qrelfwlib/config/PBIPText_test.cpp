// The short way for plain IPv4 texts must give string2ip's answer and record,
// byte for byte, for the texts it takes and for those it passes on.
#include "config/PBIPText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/QrelFWAddressRecordText.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

TEST(IPTextRecord, AnswersAsString2ip) {
  // string2ip is the reference, so no answers are listed. The texts probe octets above 255,
  // leading zeros, missing or extra parts, prefixes around 32, and forms such as ranges and IPv6.
  const char* const texts[] = {
      "10.1.2.3",
      "0.0.0.0",
      "255.255.255.255",
      "256.1.1.1",
      "1.2.3.256",
      "01.2.3.4",
      "1.2.3.04",
      "1.2.3.00",
      "1.2.3",
      "1.2.3.4.5",
      "1..3.4",
      "1234.1.1.1",
      ".1.2.3",
      "1.2.3.",
      "",
      " 1.2.3.4",
      "1.2.3.4 ",
      "1.2.3.4/24",
      "172.16.5.77/24",
      "1.2.3.4/0",
      "1.2.3.4/32",
      "1.2.3.4/33",
      "1.2.3.4/024",
      "1.2.3.4/00",
      "1.2.3.4/",
      "1.2.3.4/2x",
      "1.2.3.4/100",
      "1.2.3.4/24/1",
      "1.2.3.4/255.255.255.0",
      "1.2.3.4/ 24",
      "10.0.0.1-10.0.0.9",
      "::1",
      "fe80::1/64",
      "1.2.3.4x",
  };
  // Both levels are run because the debug lines must agree as well as the records.
  for (int level : {0, 2}) {
    testing::ScopedLevel address(FW_LOG_ADDRESS, level);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string("'") + text + "' at level " + std::to_string(level));
      FWAddress_t expected, got;
      // The equal nonzero fill makes bytes left unwritten comparable too, also after a refusal.
      std::memset(expected.raw, 0xa5, sizeof expected.raw);
      std::memset(got.raw, 0xa5, sizeof got.raw);
      testing::LogCapture log;
      const bool ok = string2ip(text, &expected);
      // Copied before the capture is cleared, so that the lines checked later come from
      // PBIPTextRecord alone.
      const auto expectedLines = log.lines();
      testing::capturedLines().clear();
      EXPECT_EQ(PBIPTextRecord(text, &got), ok);
      EXPECT_EQ(log.lines(), expectedLines);
      EXPECT_EQ(std::memcmp(got.raw, expected.raw, sizeof got.raw), 0);
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
