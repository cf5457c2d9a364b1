/*
 * Checks the operations on trie keys, for keys of bits and for keys of letters. Compare returns
 * the length of the common beginning and fills a match key, shift drops symbols from the front and
 * returns what is left, and index gives the number of the first symbol. A result of -1 reports a
 * refused key or a buffer that is too small. The helpers let the tests write keys as plain text.
 */
#include "trie/QrelTrieKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

TrieKey_t bits(const char* text) {
  TrieKey_t key;
  EXPECT_TRUE(BitTrieKeyFromString(text, static_cast<unsigned>(std::string(text).size()), &key));
  return key;
}

std::string bitText(const TrieKey_t& key) {
  // Room for the longest key, 128 bits, and the terminator.
  char buffer[129];
  EXPECT_EQ(BitTrieKeyString(&key, buffer, sizeof buffer), key.len);
  return buffer;
}

// Copies without checking for letters, so that tests can also build bad keys; the text must fit
// into the key's data.
TrieKey_t letters(const char* text) {
  TrieKey_t key{};
  key.len = static_cast<uint8_t>(std::string(text).size());
  std::copy(text, text + key.len, key.data);
  return key;
}

TEST(BitTrieKeys, CompareGivesTheCommonLeadingBits) {
  struct {
    const char* a;
    const char* b;
    int common;
  } cases[] = {
      {"00001010", "0000101000000001", 8},
      {"00001010", "11000000", 0},
      {"0000101", "00001010", 7},
      {"", "1010", 0},
      {"10101", "10011", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    TrieKey_t a = bits(c.a), b = bits(c.b), match{};
    ASSERT_EQ(BitTrieKeyCompare(&a, &b, &match), c.common);
    EXPECT_EQ(bitText(match), std::string(c.b).substr(0, c.common));
  }
}

TEST(BitTrieKeys, LongKeysAreCompared) {
  std::string a(128, '0'), b(128, '0');
  b[127] = '1';
  TrieKey_t ka = bits(a.c_str()), kb = bits(b.c_str()), match{};
  EXPECT_EQ(BitTrieKeyCompare(&ka, &kb, &match), 127);
  EXPECT_EQ(BitTrieKeyCompare(&ka, &ka, &match), 128);
}

TEST(BitTrieKeys, BitsBeyondTheLengthTakeNoPart) {
  TrieKey_t a = bits("1010"), b = bits("1010");
  // Dirties the bits after the fourth, turning byte 0 from 0xa0 into 0xaf. Compare must ignore
  // them, and shift must clear them: 1010 less its first bit is 010, stored as 0x40.
  b.data[0] |= 0x0f;
  b.data[15] = 0xff;
  TrieKey_t match{};
  EXPECT_EQ(BitTrieKeyCompare(&a, &b, &match), 4);
  EXPECT_EQ(BitTrieKeyShift(&b, 1), 3);
  EXPECT_EQ(bitText(b), "010");
  EXPECT_EQ(b.data[0], 0x40);
  EXPECT_EQ(b.data[15], 0);
}

TEST(BitTrieKeys, ShiftIndexAndString) {
  struct {
    const char* key;
    unsigned n;
    const char* rest;
    // The first bit of what remains after the shift, or -1 once the key is empty.
    int index;
  } cases[] = {
      {"0000101000000001", 8, "00000001", 0},
      {"1100", 1, "100", 1},
      {"1100", 4, "", -1},
      {"011111111", 0, "011111111", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TrieKey_t key = bits(c.key);
    EXPECT_EQ(BitTrieKeyShift(&key, c.n), static_cast<int>(std::string(c.rest).size()));
    EXPECT_EQ(bitText(key), c.rest);
    EXPECT_EQ(BitTrieKeyIndex(&key), c.index);
  }
  std::string full(128, '1');
  TrieKey_t key = bits(full.c_str());
  EXPECT_EQ(BitTrieKeyShift(&key, 128), 0);
  EXPECT_EQ(key.len, 0);
}

TEST(BitTrieKeys, KeysBeyondTheLimitsAreRefused) {
  TrieKey_t longKey{}, key = bits("1"), match{};
  longKey.len = 129;
  EXPECT_EQ(BitTrieKeyCompare(&longKey, &key, &match), -1);
  EXPECT_EQ(BitTrieKeyCompare(&key, &longKey, &match), -1);
  EXPECT_EQ(BitTrieKeyIndex(&longKey), -1);
  EXPECT_EQ(BitTrieKeyShift(&longKey, 1), -1);
  // One bit cannot lose two: the shift is refused rather than cut to the key's length.
  EXPECT_EQ(BitTrieKeyShift(&key, 2), -1);
  char small[1];
  EXPECT_EQ(BitTrieKeyString(&key, small, sizeof small), -1);
}

TEST(BitTrieKeys, BadBitTextStopsAndIsLogged) {
  testing::ScopedLevel level(FW_LOG_TRIE, 1);
  testing::LogCapture log;
  TrieKey_t key;
  EXPECT_FALSE(BitTrieKeyFromString("10x1", 4, &key));
  // The bits read before the bad character stay in the key, so callers must go by the return
  // value.
  EXPECT_EQ(bitText(key), "10");
  EXPECT_TRUE(log.contains("[DEBUG(trie)] bad bit string: 10x1\n\n"));
  EXPECT_FALSE(BitTrieKeyFromString("1", 129, &key));
}

TEST(StrTrieKeys, LettersCompareWithoutCase) {
  TrieKey_t a = letters("Abcd"), b = letters("abXY"), match{};
  EXPECT_EQ(StrTrieKeyCompare(&a, &b, &match), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(match.data), match.len), "ab");
  // Letters are numbered from 0 for A to 25 for Z, whatever their case.
  EXPECT_EQ(StrTrieKeyIndex(&a), 0);
  TrieKey_t z = letters("Zed");
  EXPECT_EQ(StrTrieKeyIndex(&z), 25);
  EXPECT_EQ(StrTrieKeyShift(&a, 1), 3);
  // Sixteen letters, the longest key, and the terminator.
  char text[17];
  EXPECT_EQ(StrTrieKeyString(&a, text, sizeof text), 3);
  EXPECT_STREQ(text, "bcd");
}

TEST(StrTrieKeys, NonLettersAndLongKeysAreRefused) {
  TrieKey_t digit = letters("a1"), a = letters("ab"), match{};
  EXPECT_EQ(StrTrieKeyCompare(&digit, &a, &match), -1);
  EXPECT_EQ(StrTrieKeyShift(&digit, 1), -1);
  // Index depends on the first symbol, so the digit is placed in front here.
  TrieKey_t first = letters("1a");
  EXPECT_EQ(StrTrieKeyIndex(&first), -1);
  TrieKey_t tooLong{};
  tooLong.len = 17;
  EXPECT_EQ(StrTrieKeyCompare(&tooLong, &a, &match), -1);
  EXPECT_EQ(StrTrieKeyIndex(&tooLong), -1);
  // Two letters need three bytes with the terminator.
  char small[2];
  EXPECT_EQ(StrTrieKeyString(&a, small, sizeof small), -1);
}

}  // namespace
}  // namespace QrelFirewall
