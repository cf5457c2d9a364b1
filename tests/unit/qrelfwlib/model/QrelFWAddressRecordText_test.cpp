#include <gtest/gtest.h>

#include "qrelfwlib/model/ModelTest.h"
#include "support/QrelFWUtil.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

TEST(AddressRecordText, TextBecomesAFreshRecordOrALoggedFailure) {
  FWAddress_t r;
  std::memset(r.raw, 0xaa, sizeof r.raw);
  ASSERT_TRUE(string2ip("10.1.2.3/24", &r));
  EXPECT_EQ(hex(r.raw, 0, 10), "05 00 00 00 0a 01 02 00 18 00");
  EXPECT_TRUE(allZero(r.raw, 9, 31));
  ASSERT_TRUE(string2ip("2001:db8::1-2001:db8::9", &r));
  EXPECT_EQ(r.type(), 4);
  ASSERT_TRUE(string2mac("00:11:22:33:44:55/ff:ff:ff:00:00:00", &r));
  EXPECT_EQ(hex(r.raw, 0, 16), "09 00 00 00 00 11 22 33 44 55 ff ff ff 00 00 00");

  LogCapture log;
  EXPECT_FALSE(string2ip("10.0.0.9-10.0.0.1", &r));
  EXPECT_FALSE(string2mac("zz:11:22:33:44:55", &r));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"[WARN] string2ip error 33: 10.0.0.9-10.0.0.1\n",
                                      "[WARN] string2mac error 33: zz:11:22:33:44:55\n"}));
}

std::vector<std::string> gFormats;
void keepFormat(const char* format, va_list) {
  gFormats.push_back(format);
}

TEST(AddressRecordText, HooksReceiveTheWholeWarningFormat) {
  gFormats.clear();
  SetLogHooks(keepFormat, keepFormat);
  FWAddress_t r;
  EXPECT_FALSE(string2ip("10.0.0.9-10.0.0.1", &r));
  EXPECT_FALSE(string2mac("zz:11:22:33:44:55", &r));
  EXPECT_FALSE(string2ip("10.0.0.1", nullptr));
  SetLogHooks(nullptr, nullptr);
  EXPECT_EQ(gFormats, (std::vector<std::string>{"[WARN] string2ip error %d: %s\n",
                                                "[WARN] string2mac error %d: %s\n"}));
}

}  // namespace
}  // namespace QrelFirewall
