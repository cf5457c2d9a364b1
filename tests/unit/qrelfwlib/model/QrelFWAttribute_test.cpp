// The attribute set of connection-attribute requests: its wire form, text,
// order, limits and refusals.
#include "model/QrelFWAttribute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTest.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using ModelTest::hex;
using ModelTest::refusal;
using ModelTest::Refusal;

namespace {

// Writes a set and returns its bytes, checking the size limits on the way: one byte too few is
// refused, the exact size is enough, and the four 0xdd bytes behind it must survive. The set must
// not be empty, because the short attempt uses the size minus one.
std::vector<uint8_t> wire(const CQrelFWAttribute& set) {
  std::vector<uint8_t> buf(set.getMsgSize() + 4, 0xdd);
  uint32_t written = 0;
  EXPECT_FALSE(set.toMessage(buf.data(), set.getMsgSize() - 1, &written));
  EXPECT_TRUE(set.toMessage(buf.data(), set.getMsgSize(), &written));
  EXPECT_EQ(written, set.getMsgSize());
  EXPECT_EQ(hex(buf.data(), set.getMsgSize(), 4), "dd dd dd dd");
  return buf;
}

TEST(Attribute, NewestFirstOnTheWireAndInText) {
  CQrelFWAttribute set;
  EXPECT_EQ(set.getType(), FW_OBJ_ATTRIBUTE);
  EXPECT_EQ(set.toString(), "{}");
  set.addUINT64(1, 2, 0x1122334455667788ull);
  set.addINT64(2, 3, -5);
  set.addSTR(3, "abc", 3);
  EXPECT_EQ(set.getCount(), 3u);
  // A number takes 22 bytes and a text 141, whatever the length of the text. The newest attribute
  // is written first, so the text is at 0, the signed number at 141 and the unsigned one at 163.
  EXPECT_EQ(set.getMsgSize(), 22u + 22u + 141u);
  const std::vector<uint8_t> buf = wire(set);
  EXPECT_EQ(hex(buf.data(), 0, 15), "03 00 00 00 02 00 00 00 01 00 00 00 61 62 63");
  EXPECT_TRUE(ModelTest::allZero(buf.data(), 15, 126)) << "text padded with NULs";
  EXPECT_EQ(hex(buf.data(), 141, 22),
            "02 00 00 00 00 00 00 00 01 00 03 00 00 00 fb ff ff ff ff ff ff ff");
  EXPECT_EQ(hex(buf.data(), 163, 22),
            "01 00 00 00 01 00 00 00 01 00 02 00 00 00 88 77 66 55 44 33 22 11");
  // Values show their low 32 bits.
  EXPECT_EQ(set.toString(),
            "{ ID:3 Num:1 abc , ID:2 Num:1  OP:3 Val:-5, ID:1 Num:1  OP:2 Val:1432778632}");
}

TEST(Attribute, TextIsItsFirstLengthBytesUpToANul) {
  const std::string long_(200, 'y');
  const struct {
    const char* text;
    uint16_t length;
    // Number of characters expected to be kept: the given length, or less when a NUL comes first.
    // "ab\0cd" with length 5 keeps 2.
    size_t stored;
  } cases[] = {{"ab\0cd", 5, 2},
               {long_.c_str(), 128, 128},
               {"", 0, 0},
               {"STRING2", 3, 3},
               {"STRING2", 0, 0}};
  for (const auto& c : cases) {
    CQrelFWAttribute set;
    set.addSTR(9, c.text, c.length);
    const std::vector<uint8_t> buf = wire(set);
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(hex(buf.data(), 10, 2), "00 00");
    // The text field starts at byte 12 and has 129 bytes, so even 128 characters leave a closing
    // NUL.
    for (size_t i = 0; i < 129; ++i)
      ASSERT_EQ(buf[12 + i], i < c.stored ? static_cast<uint8_t>(c.text[i]) : 0) << i;
  }
}

TEST(Attribute, RefusesWhatTheRequestCannotState) {
  CQrelFWAttribute set;
  EXPECT_EQ(refusal([&] { set.addSTR(1, "x", 129); }),
            (Refusal{7, "invalid attribute value and or type"}));
  EXPECT_EQ(refusal([&] { set.addSTR(1, nullptr, 1); }).status, FW_STATUS_NOT_SUPPORTED);
  // A refused attribute must not leave a partial entry behind.
  EXPECT_EQ(set.getCount(), 0u);

  // The byte total is stated in 16 bits: 464 text attributes fit, the next does not.
  for (int i = 0; i < 464; ++i) set.addSTR(1, "t", 1);
  EXPECT_EQ(set.getMsgSize(), 464u * 141u);
  // One more text would make 465 * 141 = 65565, above the 65535 that 16 bits can hold.
  EXPECT_EQ(refusal([&] { set.addSTR(1, "t", 1); }).status, FW_STATUS_INTEGER_TOO_LARGE);
  // Numbers still fit up to the last byte: 65424 + 5 * 22 = 65534.
  for (int i = 0; i < 5; ++i) set.addUINT64(1, 1, 1);
  EXPECT_EQ(refusal([&] { set.addINT64(1, 1, 1); }).status, FW_STATUS_INTEGER_TOO_LARGE);
  // 464 texts and 5 numbers: the refused additions changed neither the count nor the total.
  EXPECT_EQ(set.getCount(), 469u);
  EXPECT_EQ(set.getMsgSize(), 65534u);
}

TEST(Attribute, TwoSetsDoNotCompare) {
  CQrelFWAttribute a, b;
  // Attribute sets have no order among themselves, so comparing two of them throws.
  EXPECT_EQ(refusal([&] { CQrelFWAttribute::compare(&a, &b); }),
            (Refusal{7, "compare two attribute"}));
}

}  // namespace
