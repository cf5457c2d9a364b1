/*
 * Checks the lookup3 hash against known results, then checks that neither the key's address nor
 * the bytes behind it change the hash. hashlittle2 returns two results in one 64-bit value, c in
 * the low half and b in the high half, and hashlittle returns c alone.
 */
#include "support/QrelFWHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace QrelFirewall {
namespace {

// The published lookup3 self-test vectors (results as c, b).
TEST(HashLittle, PublishedVectors) {
  const char* four = "Four score and seven years ago";
  struct {
    const char* key;
    uint32_t length, primary, secondary, c, b;
  } cases[] = {
      {"", 0, 0, 0, 0xdeadbeef, 0xdeadbeef},
      {"", 0, 0, 0xdeadbeef, 0xbd5b7dde, 0xdeadbeef},
      {"", 0, 0xdeadbeef, 0xdeadbeef, 0x9c093ccd, 0xbd5b7dde},
      {four, 30, 0, 0, 0x17770551, 0xce7226e6},
      {four, 30, 0, 1, 0xe3607cae, 0xbd371de4},
      {four, 30, 1, 0, 0xcd628161, 0x6cbea4b3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // With an empty key the secondary seed is added to c only: 0xdeadbeef + 0xdeadbeef wraps to
    // 0xbd5b7dde, while b stays 0xdeadbeef.
    uint64_t h = hashlittle2(c.key, c.length, c.primary, c.secondary);
    EXPECT_EQ(static_cast<uint32_t>(h), c.c);
    EXPECT_EQ(static_cast<uint32_t>(h >> 32), c.b);
  }
  EXPECT_EQ(hashlittle(four, 30, 0), 0x17770551u);
  EXPECT_EQ(hashlittle(four, 30, 1), 0xcd628161u);
  EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
}

TEST(HashLittle, AlignmentAndTailLengthsAreConsistent) {
  // The same bytes at any alignment hash alike; every tail length differs.
  std::vector<uint8_t> data(64 + 8);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  // lookup3 takes 12 bytes at a time, so lengths up to 40 cover every remainder several times.
  for (uint32_t length = 0; length <= 40; ++length) {
    uint64_t aligned = hashlittle2(data.data(), length, 0, 0);
    for (size_t shift = 1; shift < 4; ++shift) {
      // The copy is followed by zeros where the original goes on with its pattern, so reading
      // bytes past length into the hash would show as a difference.
      std::vector<uint8_t> moved(data.size() + shift);
      std::memcpy(moved.data() + shift, data.data(), length);
      EXPECT_EQ(hashlittle2(moved.data() + shift, length, 0, 0), aligned) << length;
    }
    if (length > 0) {
      EXPECT_NE(hashlittle2(data.data(), length - 1, 0, 0), aligned) << length;
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
