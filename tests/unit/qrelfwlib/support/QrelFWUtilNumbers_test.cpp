/*
 * Checks how text is turned into integers, ports, port ranges and prefix lengths, and how prefix
 * lengths and network masks convert into each other. Tables of inputs carry a trace that names the
 * failing row, and an output is compared only where the call should succeed. The network-order
 * range reader is the exception: its low output is also checked after a refusal. Each mask is
 * built from a prefix and turned back, so the two directions check one another.
 */
#include "support/QrelFWUtilNumbers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace QrelFirewall {
namespace {

TEST(String2Int, AcceptsWholeNumbersOnly) {
  struct {
    const char* text;
    int base;
    bool ok;
    // Compared only where ok is true; the zeros in refused rows are fillers. Base 0 lets the
    // leading 0 choose octal, so "010" gives 8, and 2147483648, one past the largest int, is
    // refused rather than wrapped.
    int value;
  } cases[] = {
      {"42", 10, true, 42},
      {"-7", 10, true, -7},
      {"0x1f", 16, true, 31},
      {"1f", 16, true, 31},
      {"010", 0, true, 8},
      {"2147483647", 10, true, 2147483647},
      {"", 10, false, 0},
      {"12x", 10, false, 0},
      {"x", 10, false, 0},
      {"2147483648", 10, false, 0},
      {"99999999999999999999", 10, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v = -1;
    EXPECT_EQ(string2int(c.text, c.base, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(String2Port, RangeAndForms) {
  int p;
  EXPECT_TRUE(string2port("0", &p));
  EXPECT_TRUE(string2port("65535", &p));
  EXPECT_EQ(p, 65535);
  EXPECT_FALSE(string2port("65536", &p));
  EXPECT_FALSE(string2port("-1", &p));
  EXPECT_FALSE(string2port("80a", &p));
}

TEST(String2PortRange, SeparatorsOrderAndStrictness) {
  struct {
    const char* text;
    bool ok;
    // The strict reader also wants low below high, so "90-90" passes the plain reader only.
    bool strictOk;
    int low, high;
  } cases[] = {
      {"80:90", true, true, 80, 90},     {"90-90", true, false, 90, 90},
      {"1-65535", true, true, 1, 65535}, {"90-80", false, false, 0, 0},
      {"90-", false, false, 0, 0},       {"90-+95", false, false, 0, 0},
      {"90--95", false, false, 0, 0},    {"90", false, false, 0, 0},
      {"90-65536", false, false, 0, 0},  {"a-9", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int lo = -1, hi = -1;
    EXPECT_EQ(string2portrange(c.text, &lo, &hi), c.ok);
    if (c.ok) {
      EXPECT_EQ(lo, c.low);
      EXPECT_EQ(hi, c.high);
    }
    EXPECT_EQ(string2strictportrange(c.text, &lo, &hi), c.strictOk);
  }
}

TEST(String2NetPortRange, NetworkOrderSinglePortAndRange) {
  uint16_t lo = 1, hi = 1;
  // A lone port comes back as the low end with high set to 0; 8080 is 0x1F90.
  ASSERT_TRUE(string2netportrange("8080", &lo, &hi));
  EXPECT_EQ(lo, htons(0x1F90));
  EXPECT_EQ(hi, 0);
  ASSERT_TRUE(string2netportrange("1000-2000", &lo, &hi));
  EXPECT_EQ(ntohs(lo), 1000);
  EXPECT_EQ(ntohs(hi), 2000);
  // lo still holds 1000 from the call before, so the 0 below can only come from this refused call.
  EXPECT_FALSE(string2netportrange("2000:2000", &lo, &hi));
  EXPECT_EQ(lo, 0);  // outputs are cleared first
  EXPECT_FALSE(string2netportrange("70000", &lo, &hi));
}

TEST(Prefixes, ParseAndConvert) {
  int p;
  EXPECT_TRUE(string2ipv4prefix("32", &p));
  EXPECT_FALSE(string2ipv4prefix("33", &p));
  EXPECT_FALSE(string2ipv4prefix("-1", &p));
  EXPECT_TRUE(string2ipv6prefix("128", &p));
  EXPECT_FALSE(string2ipv6prefix("129", &p));

  struct {
    uint32_t prefix;
    const char* mask;
  } v4[] = {{0, "0.0.0.0"},
            {1, "128.0.0.0"},
            {24, "255.255.255.0"},
            {31, "255.255.255.254"},
            {32, "255.255.255.255"}};
  for (const auto& c : v4) {
    SCOPED_TRACE(c.prefix);
    in_addr m{};
    ASSERT_TRUE(ipv4prefix2mask(c.prefix, &m));
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &m, text, sizeof text);
    EXPECT_STREQ(text, c.mask);
    // 99 is no IPv4 prefix length, so a call that returned true without writing would show up.
    uint32_t back = 99;
    ASSERT_TRUE(ipv4mask2prefix(m, &back));
    EXPECT_EQ(back, c.prefix);
  }
  in_addr m{};
  EXPECT_FALSE(ipv4prefix2mask(33, &m));
  // The ones are broken by a zero byte, so no prefix length describes this mask.
  inet_pton(AF_INET, "255.0.255.0", &m);
  uint32_t prefix;
  EXPECT_FALSE(ipv4mask2prefix(m, &prefix));

  // Prefix 65 fills four 16-bit groups and sets the top bit of the fifth, hence 8000.
  struct {
    uint32_t prefix;
    const char* mask;
  } v6[] = {{0, "::"},
            {65, "ffff:ffff:ffff:ffff:8000::"},
            {128, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}};
  for (const auto& c : v6) {
    SCOPED_TRACE(c.prefix);
    in6_addr m6{};
    ASSERT_TRUE(ipv6prefix2mask(c.prefix, &m6));
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &m6, text, sizeof text);
    EXPECT_STREQ(text, c.mask);
    uint32_t back = 999;
    ASSERT_TRUE(ipv6mask2prefix(&m6, &back));
    EXPECT_EQ(back, c.prefix);
  }
  in6_addr m6{};
  EXPECT_FALSE(ipv6prefix2mask(129, &m6));
  inet_pton(AF_INET6, "ffff::1", &m6);
  EXPECT_FALSE(ipv6mask2prefix(&m6, &prefix));
}

TEST(Ntoh64, SwapsToAndFromNetworkOrder) {
  const uint8_t wire[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint64_t raw;
  // Copying the bytes keeps their order in memory, so the expected value holds on hosts of either
  // endianness.
  std::memcpy(&raw, wire, 8);
  EXPECT_EQ(ntoh64(raw), 0x0102030405060708ull);
  EXPECT_EQ(hton64(ntoh64(raw)), raw);
}

}  // namespace
}  // namespace QrelFirewall
