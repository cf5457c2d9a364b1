/*
 * Covers turning address text straight into 40-byte records, and the order in which sets keep such
 * records. string2ip() and string2mac() return false and log a warning where the address classes
 * would throw. The last test builds each address both as an object and as a record and requires
 * both orderings to agree on every pair.
 */
#include "model/QrelFWAddressRecordText.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/QrelFWAddress.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

TEST(AddressRecordText, TextBecomesAFreshRecordOrALoggedFailure) {
  FWAddress_t r;
  // Filled with 0xaa so that any byte the conversion fails to reset shows up.
  std::memset(r.raw, 0xaa, sizeof r.raw);
  ASSERT_TRUE(string2ip("10.1.2.3/24", &r));
  // Type 5, no flags, the address with its host byte cleared, then prefix 24 as 0x18. Bytes 0 to 8
  // carry content and the remaining 31 must be zero.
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

// Global because the log hooks are plain function pointers and cannot carry captured state.
std::vector<std::string> gFormats;
// Keeps the format string alone, so the test sees it before any argument is filled in.
void keepFormat(const char* format, va_list) {
  gFormats.push_back(format);
}

TEST(AddressRecordText, HooksReceiveTheWholeWarningFormat) {
  gFormats.clear();
  SetLogHooks(keepFormat, keepFormat);
  FWAddress_t r;
  EXPECT_FALSE(string2ip("10.0.0.9-10.0.0.1", &r));
  EXPECT_FALSE(string2mac("zz:11:22:33:44:55", &r));
  // A null record makes the call return false without a warning, which is why three failures leave
  // only two formats.
  EXPECT_FALSE(string2ip("10.0.0.1", nullptr));
  // Takes keepFormat out again, so later tests do not log into gFormats. The checks above are
  // EXPECTs, which do not leave the test early, so this line is reached after a failed check too.
  SetLogHooks(nullptr, nullptr);
  EXPECT_EQ(gFormats, (std::vector<std::string>{"[WARN] string2ip error %d: %s\n",
                                                "[WARN] string2mac error %d: %s\n"}));
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

// Address sets of records sort exactly as the address objects do.
TEST(AddressRecordOrder, SetsOfRecordsSortAsTheObjects) {
  // The values are picked so that a wrong reading changes the order. For example, ::2:0:0:0:1 is
  // above ::1:0:0:0:2 when the high 64 bits are compared first, but below it when the low 64 bits
  // are.
  const struct {
    FWAddrSetType_t kind;
    const char* text;
    bool negate;
  } inputs[] = {
      {FW_ADDRSET_TYPE_IP, "10.0.0.1", false},
      {FW_ADDRSET_TYPE_IP, "9.0.0.1", false},
      {FW_ADDRSET_TYPE_IP, "9.0.0.1", true},
      {FW_ADDRSET_TYPE_IP, "10.0.0.0/8", false},
      {FW_ADDRSET_TYPE_IP, "9.0.0.0/24", false},
      {FW_ADDRSET_TYPE_IP, "10.0.0.1-10.0.0.9", false},
      {FW_ADDRSET_TYPE_IP, "10.0.0.5-10.0.0.7", false},
      {FW_ADDRSET_TYPE_IP, "::2:0:0:0:1", false},
      {FW_ADDRSET_TYPE_IP, "::1:0:0:0:2", false},
      {FW_ADDRSET_TYPE_IP, "2001:db8::/64", false},
      {FW_ADDRSET_TYPE_IP, "2001:db9::/48", false},
      {FW_ADDRSET_TYPE_IP, "::1:0:0:0:1-::1:0:0:0:9", false},
      {FW_ADDRSET_TYPE_IP, "::1:0:0:0:1-::2:0:0:0:1", false},
      {FW_ADDRSET_TYPE_MAC, "00:11:22:33:44:55", false},
      {FW_ADDRSET_TYPE_MAC, "00:11:22:33:44:00/ff:ff:ff:ff:ff:00", false},
  };
  std::vector<std::unique_ptr<CQrelFWAddress>> objects;
  std::vector<FWAddress_t> records;
  for (const auto& in : inputs) {
    objects.emplace_back(CQrelFWAddress::newFromString(in.kind, in.text));
    FWAddress_t r{};
    ASSERT_TRUE(objects.back()->toMessage(r.raw, sizeof r.raw, nullptr));
    // The input text carries no negation, so the flag is set in the record and the object rebuilt
    // from it, which keeps both forms equal.
    if (in.negate) {
      r.setNegated(true);
      objects.back().reset(CQrelFWAddress::newFromMsgBuf(&r));
    }
    records.push_back(r);
  }
  FWAddressLess less;
  for (size_t i = 0; i < records.size(); ++i) {
    // Covers all 15 * 15 pairs in both directions, including each address against itself.
    for (size_t j = 0; j < records.size(); ++j) {
      SCOPED_TRACE(std::string(inputs[i].text) + " vs " + inputs[j].text);
      EXPECT_EQ(less(records[i], records[j]), objects[i]->compare(objects[j].get()));
    }
  }
  // Plain and negated forms of one address are two members.
  FWAddressSet_t set(records.begin(), records.end());
  EXPECT_EQ(set.size(), records.size());
}

}  // namespace
}  // namespace QrelFirewall
