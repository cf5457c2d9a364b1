/*
 * Splits address ranges into CIDR blocks, stores such blocks in an address set, and classifies
 * single addresses and blocks. A walk calls its callback once for each block, in ascending order,
 * and ends early when the callback returns false. The collecting callbacks append each block as
 * text to gBlocks, which has to be cleared before each walk. gStopAfter makes the IPv4 collector
 * stop early and must go back to -1 afterwards.
 */
#include "support/QrelFWRange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

std::vector<std::string> gBlocks;
int gStopAfter = -1;

// Returns false once gBlocks holds gStopAfter entries, which ends the walk; with a negative
// gStopAfter it lets the walk run to its end. The block that triggers the stop has already been
// recorded.
bool collect4(void*, in_addr network, unsigned prefix) {
  char t[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &network, t, sizeof t);
  gBlocks.push_back(std::string(t) + "/" + std::to_string(prefix));
  return gStopAfter < 0 || static_cast<int>(gBlocks.size()) < gStopAfter;
}

bool collect6(void*, in6_addr network, unsigned prefix) {
  char t[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &network, t, sizeof t);
  gBlocks.push_back(std::string(t) + "/" + std::to_string(prefix));
  return true;
}

// The address comes back in network byte order, the form the range functions are given here.
in_addr v4(const char* s) {
  in_addr a{};
  inet_pton(AF_INET, s, &a);
  return a;
}
in6_addr v6(const char* s) {
  in6_addr a{};
  inet_pton(AF_INET6, s, &a);
  return a;
}

TEST(IPv4RangeToCidr, HandCheckedRanges) {
  struct {
    const char* start;
    const char* end;
    std::vector<std::string> blocks;
  } cases[] = {
      {"10.0.0.1", "10.0.0.6", {"10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32"}},
      {"10.0.0.7", "10.0.0.7", {"10.0.0.7/32"}},
      {"0.0.0.0", "255.255.255.255", {"0.0.0.0/0"}},
      {"192.168.0.0", "192.168.1.255", {"192.168.0.0/23"}},
      {"255.255.255.254", "255.255.255.255", {"255.255.255.254/31"}},
      {"255.255.255.255", "255.255.255.255", {"255.255.255.255/32"}},
      {"128.0.0.0", "255.255.255.255", {"128.0.0.0/1"}},
      {"255.255.255.253", "255.255.255.255", {"255.255.255.253/32", "255.255.255.254/31"}},
      {"0.0.0.1", "255.255.255.255", {}},  // filled below: 32 blocks
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    gBlocks.clear();
    EXPECT_TRUE(ipv4range2cidr(v4(c.start), v4(c.end), nullptr, collect4));
    if (c.blocks.empty()) {
      // 0.0.0.1/32, 0.0.0.2/31, ... 128.0.0.0/1: one block per prefix 32..1.
      ASSERT_EQ(gBlocks.size(), 32u);
      // The block sizes double from 1 to 2^31 and add up to 2^32 - 1, which is every address but
      // 0.0.0.0.
      EXPECT_EQ(gBlocks.front(), "0.0.0.1/32");
      EXPECT_EQ(gBlocks.back(), "128.0.0.0/1");
    } else {
      EXPECT_EQ(gBlocks, c.blocks);
    }
  }
  // The walk runs without a callback too.
  EXPECT_TRUE(ipv4range2cidr(v4("0.0.0.1"), v4("255.255.255.255"), nullptr, nullptr));
}

TEST(IPv4RangeToCidr, FalseCallbackStopsTheWalk) {
  gBlocks.clear();
  // The full walk would give four blocks; stopping after the first has to end it and make the
  // function return false.
  gStopAfter = 1;
  EXPECT_FALSE(ipv4range2cidr(v4("10.0.0.1"), v4("10.0.0.6"), nullptr, collect4));
  gStopAfter = -1;
  EXPECT_EQ(gBlocks.size(), 1u);
}

TEST(IPv6RangeToCidr, LowerHalfWalkIncludingTheTop) {
  gBlocks.clear();
  EXPECT_TRUE(ipv6range2cidr(v6("2001:db8::1"), v6("2001:db8::6"), nullptr, collect6));
  EXPECT_EQ(gBlocks, (std::vector<std::string>{"2001:db8::1/128", "2001:db8::2/127",
                                               "2001:db8::4/127", "2001:db8::6/128"}));

  gBlocks.clear();
  // The whole lower half is one block of 2^64 addresses, a size that no longer fits in 64 bits, so
  // stepping past it must not restart the walk at zero.
  EXPECT_TRUE(ipv6range2cidr(v6("ffff:ffff:ffff:ffff::"),
                             v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), nullptr, collect6));
  EXPECT_EQ(gBlocks, (std::vector<std::string>{"ffff:ffff:ffff:ffff::/64"}));

  gBlocks.clear();
  EXPECT_TRUE(ipv6range2cidr(v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"),
                             v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), nullptr, collect6));
  EXPECT_EQ(gBlocks, (std::vector<std::string>{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"}));

  gBlocks.clear();
  EXPECT_TRUE(ipv6range2cidr(v6("::1"), v6("::ffff:ffff:ffff:ffff"), nullptr, collect6));
  // Same doubling as in the IPv4 case: prefixes 128 down to 65 give 64 blocks, which together hold
  // 2^64 - 1 addresses.
  ASSERT_EQ(gBlocks.size(), 64u);
  EXPECT_EQ(gBlocks.front(), "::1/128");
  EXPECT_EQ(gBlocks.back(), "::8000:0:0:0/65");

  gBlocks.clear();
  // The two ends differ in their upper 64 bits. Such a range is refused before any block is
  // reported.
  EXPECT_FALSE(ipv6range2cidr(v6("2001:db8::1"), v6("2001:db9::1"), nullptr, collect6));
  EXPECT_TRUE(gBlocks.empty());
}

TEST(CidrCallbacks, RecordsInAnOrderedSetAndDetailLogging) {
  FWAddressSet_t set;
  {
    testing::LogCapture log;
    testing::ScopedLevel level(FW_LOG_UTIL, 1);
    ASSERT_TRUE(ipv4range2cidr(v4("10.0.0.1"), v4("10.0.0.3"), &set, ipv4cidr_callback));
    EXPECT_TRUE(log.lines().empty());  // block lines are detail: level 2
  }
  {
    testing::LogCapture log;
    testing::ScopedLevel level(FW_LOG_UTIL, 2);
    // The same blocks again: a record already present is kept once.
    ASSERT_TRUE(ipv4range2cidr(v4("10.0.0.1"), v4("10.0.0.3"), &set, ipv4cidr_callback));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "[DEBUG(util)]       found ipv4 address 10.0.0.1 in ip range\n",
                               "[DEBUG(util)]       found ipv4 cidr 10.0.0.2/31 in ip range\n"}));
  }
  ASSERT_EQ(set.size(), 2u);
  auto it = set.begin();
  EXPECT_EQ(it->type(), FW_ADDR_IPV4);
  // The IPv4 address fills bytes 4 to 7, so this is its last octet, the 1 of 10.0.0.1.
  EXPECT_EQ(it->raw[7], 1);
  ++it;
  EXPECT_EQ(it->type(), FW_ADDR_IPV4_CIDR);
  EXPECT_EQ(it->raw[FWAddress_t::kIPv4PrefixOffset], 31);
  // Behind the prefix in byte 8 the rest of the record must be zero, with no leftovers from
  // elsewhere.
  for (int i = 9; i < 40; ++i) EXPECT_EQ(it->raw[i], 0) << i;

  FWAddressSet_t set6;
  // The walk finds fe80::/127 first and fe80::2 second, but the set orders by type, so the single
  // address comes out first.
  ASSERT_TRUE(ipv6range2cidr(v6("fe80::"), v6("fe80::2"), &set6, ipv6cidr_callback));
  ASSERT_EQ(set6.size(), 2u);
  EXPECT_EQ(set6.begin()->type(), FW_ADDR_IPV6);  // type 2 sorts before type 6
  EXPECT_EQ(std::next(set6.begin())->type(), FW_ADDR_IPV6_CIDR);
  EXPECT_EQ(std::next(set6.begin())->raw[FWAddress_t::kIPv6PrefixOffset], 127);
}

// Builds a zeroed record of the given type. The prefix sits right behind the address, at 4 + 4 = 8
// for IPv4 and 4 + 16 = 20 for IPv6, and is written only for the two CIDR types; for others the
// argument is ignored.
FWAddress_t rec(uint16_t type, int family, const char* text, int prefix = 0) {
  FWAddress_t r{};
  r.setType(type);
  inet_pton(family, text, r.payload());
  if (type == FW_ADDR_IPV4_CIDR) r.raw[8] = static_cast<uint8_t>(prefix);
  if (type == FW_ADDR_IPV6_CIDR) r.raw[20] = static_cast<uint8_t>(prefix);
  return r;
}

TEST(AddressTests, BroadcastMulticastLinkLocal) {
  struct {
    FWAddress_t r;
    bool broadcast, multicast, linkLocal;
  } cases[] = {
      {rec(FW_ADDR_IPV4, AF_INET, "255.255.255.255"), true, false, false},
      {rec(FW_ADDR_IPV4_CIDR, AF_INET, "255.255.255.255", 32), true, false, false},
      {rec(FW_ADDR_IPV4_CIDR, AF_INET, "255.255.255.255", 31), false, false, false},
      {rec(FW_ADDR_IPV4, AF_INET, "224.0.0.1"), false, true, false},
      {rec(FW_ADDR_IPV4, AF_INET, "239.255.255.255"), false, true, false},
      {rec(FW_ADDR_IPV4, AF_INET, "240.0.0.1"), false, false, false},
      {rec(FW_ADDR_IPV4_CIDR, AF_INET, "224.0.0.0", 3), false, false, false},
      {rec(FW_ADDR_IPV4_CIDR, AF_INET, "224.0.0.0", 4), false, true, false},
      {rec(FW_ADDR_IPV6, AF_INET6, "ff02::1"), false, true, false},
      {rec(FW_ADDR_IPV6_CIDR, AF_INET6, "ff00::", 7), false, false, false},
      {rec(FW_ADDR_IPV6_CIDR, AF_INET6, "ff00::", 8), false, true, false},
      {rec(FW_ADDR_IPV4, AF_INET, "169.254.3.4"), false, false, true},
      {rec(FW_ADDR_IPV4_CIDR, AF_INET, "169.254.0.0", 16), false, false, false},
      {rec(FW_ADDR_IPV6, AF_INET6, "fe80::1"), false, false, true},
      {rec(FW_ADDR_IPV6, AF_INET6, "fe80:0:0:1::1"), false, false, false},
      {rec(FW_ADDR_IPV6_CIDR, AF_INET6, "fe80::", 64), false, false, false},
      {rec(FW_ADDR_IPV4_RANGE, AF_INET, "255.255.255.255"), false, false, false},
  };
  for (const auto& c : cases) {
    // The distance from the start of the array is the case's index, which names the failing row.
    // It works only because c is a reference into the array and not a copy.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(IsBroadcastAddress(&c.r), c.broadcast);
    EXPECT_EQ(IsMulticastAddress(&c.r), c.multicast);
    EXPECT_EQ(IsLinkLocalAddress(&c.r), c.linkLocal);
  }
}

}  // namespace
}  // namespace QrelFirewall
