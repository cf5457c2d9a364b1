/*
 * Checks the layer-2 and layer-3 rule caches, and the trie class for IP prefixes, on small
 * hand-written rulesets. A RuleWorld holds containers, composites and rules; a cache is built from
 * it or fed through addRule, and lookup then gives the indexes of the rules found for a set of
 * vNIC addresses. A rule that cannot be tied to particular addresses makes addRule return false
 * and must come out whatever address is asked for. A lookup result of -1 means that the cache
 * refused one of the addresses.
 */
#include "trie/QrelFWRuleCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qrelfwlib/support/LogCapture.h"
#include "qrelfwlib/trie/RuleCacheTestUtil.h"
#include "trie/QrelFWRuleCacheL2.h"
#include "trie/QrelFWRuleCacheTrie.h"

namespace QrelFirewall {
namespace {

using namespace testing;

const FWAddress_t kMacA = mac({0x02, 0, 0, 0x01, 0x02, 0x03});
const FWAddress_t kMacB = mac({0x02, 0, 0, 0x0b, 0x0b, 0x0b});
const FWAddress_t kMacC = mac({0x02, 0, 0, 0x0c, 0x0c, 0x0c});
// The tests use this as a vNIC address that no indexed rule names, so a rule that comes back for
// it is a global one.
const FWAddress_t kMacOther = mac({0x02, 0, 0, 0x0f, 0x0f, 0x0f});

TEST(RuleCacheFactory, MakesTheTwoKinds) {
  EXPECT_NE(dynamic_cast<CQrelFWRuleCacheL2*>(
                CQrelFWRuleCacheFactory::newRuleCache(FW_RULE_CACHE_L2).get()),
            nullptr);
  EXPECT_NE(CQrelFWRuleCacheFactory::newRuleCache(FW_RULE_CACHE_L3), nullptr);
  LogCapture log;
  // A type outside the two kinds gives a null pointer and an error in the log, so callers have to
  // check the result.
  EXPECT_EQ(CQrelFWRuleCacheFactory::newRuleCache(static_cast<FWRuleCacheType_t>(3)), nullptr);
  EXPECT_TRUE(log.contains("[ERROR] unknown rule cache type 3"));
}

TEST(RuleCacheL2, MacToContainerConcernsItsThreeMacs) {
  RuleWorld world;
  world.container("pair", {kMacB, kMacC});
  world.rule(kMacA, addrset("pair"), kL2Sides);
  auto cache = world.build(FW_RULE_CACHE_L2);
  // The rule is filed under its source and under every member of the destination container, so
  // each of the three addresses finds it.
  for (const auto& vnicMac : {kMacA, kMacB, kMacC})
    EXPECT_EQ(lookup(*cache, {vnicMac}), (std::vector<int>{0}));
  EXPECT_EQ(lookup(*cache, {kMacOther}), std::vector<int>{});
  // Byte 0 becomes the lowest byte of the number: 02 00 00 01 02 03 reads as 0x030201000002.
  EXPECT_EQ(macaddr2u64(&kMacA), 0x030201000002ull);
}

// Each case has one reason why the rule cannot be filed under particular MAC addresses. Such a
// rule must be kept for every vNIC, or a vNIC it applies to would miss it.
TEST(RuleCacheL2, UnindexableRulesAreGlobal) {
  // An odd first byte marks a group address, and the broadcast address has that bit too.
  const FWAddress_t group = mac({0x01, 0x00, 0x5e, 0, 0, 1});
  const FWAddress_t broadcast = mac({0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
  const FWAddress_t masked =
      mac({0x02, 0, 0, 0x0f, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0}, FW_ADDR_ETHER_MASK);
  const FWAddress_t range = mac({0x02, 0, 0, 0, 0, 0, 0x02, 0, 0, 0xff, 0, 0}, FW_ADDR_ETHER_RANGE);
  RuleWorld world;
  world.container("masked", {kMacB, masked});
  world.container("group", {group});
  // No container is called "gone", so the composite is incomplete although its own address is a
  // good one.
  world.composite("comp", {kMacB}, {"gone"});
  struct {
    FWAddress_t src, dst;
    uint8_t flags;
    const char* why;
    // Null where the case checks no log text.
    const char* warning;
  } cases[] = {
      {kMacA, negated(kMacB), kL2Sides, "negated destination", nullptr},
      {negated(kMacA), kMacB, kL2Sides, "negated source", nullptr},
      {addrset("nowhere"), kMacB, kL2Sides, "missing container",
       "[WARN] Cannot find container nowhere\n"},
      {kMacA, addrset("comp"), kL2Sides, "composite with a missing member",
       "[WARN] Cannot find container gone in composite container comp\n"},
      {kMacA, group, kL2Sides, "group destination", nullptr},
      {kMacA, broadcast, kL2Sides, "broadcast destination", nullptr},
      {kMacA, addrset("masked"), kL2Sides, "member with a mask", nullptr},
      {addrset("group"), kMacB, kL2Sides, "group member", nullptr},
      {kMacA, range, kL2Sides, "range", nullptr},
      {kMacA, kMacB, kHasSource, "no destination", nullptr},
      {kMacA, kMacB, kL3Sides, "a layer-3 rule", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh world per case gives the rule index 0, the value both lookups below expect.
    RuleWorld one;
    // The containers are lent to this case by swapping and handed back at the end of the loop
    // body. The checks in between are EXPECTs, which do not leave the loop, so the next case finds
    // them again.
    one.containers.swap(world.containers);
    one.composites.swap(world.composites);
    const PBRule_t* rule = one.rule(c.src, c.dst, c.flags);
    LogCapture log;
    auto cache = CQrelFWRuleCacheFactory::newRuleCache(FW_RULE_CACHE_L2);
    // False means that the rule was kept as global, not that it was dropped: the lookups below
    // still return it.
    EXPECT_FALSE(cache->addRule(rule, one.containers, one.composites));
    if (c.warning) {
      EXPECT_TRUE(log.contains(c.warning));
    }
    EXPECT_EQ(lookup(*cache, {kMacOther}), std::vector<int>{0});
    // Even a vNIC without addresses gets the global rules.
    EXPECT_EQ(lookup(*cache, {}), std::vector<int>{0});
    one.containers.swap(world.containers);
    one.composites.swap(world.composites);
  }
}

TEST(RuleCacheL2, AnAddressItCannotLookUpAnswersNo) {
  RuleWorld world;
  world.rule(kMacA, kMacB, kL2Sides);
  auto cache = world.build(FW_RULE_CACHE_L2);
  // The first address alone would find rule 0, but one address of the wrong family makes the whole
  // lookup fail instead of giving a partial list.
  EXPECT_EQ(lookup(*cache, {kMacA, ipv4Host("10.0.0.1")}), std::vector<int>{-1});
}

TEST(RuleCacheL3, NetworkToHostConcernsBothEnds) {
  RuleWorld world;
  world.rule(ipv4Net("10.0.0.0", 8), ipv4Host("192.168.1.5"), kL3Sides);
  auto cache = world.build(FW_RULE_CACHE_L3);
  {
    // Raises the cache log level for this block so that the debug line is written.
    ScopedLevel level(FW_LOG_CACHE, 1);
    LogCapture log;
    EXPECT_EQ(lookup(*cache, {ipv4Host("10.1.2.3")}), std::vector<int>{0});
    EXPECT_TRUE(log.contains("[DEBUG(cache)] Looking for L3 rules in cache for 10.1.2.3\n"));
    EXPECT_TRUE(log.contains("[INFO] There are no L3 rules in cache for 10.1.2.3\n"));
  }
  LogCapture log;
  EXPECT_EQ(lookup(*cache, {ipv4Host("192.168.1.5")}), std::vector<int>{0});
  EXPECT_FALSE(log.contains("[INFO]"));
  EXPECT_EQ(lookup(*cache, {ipv4Host("11.0.0.1"), ipv6Host("2001:db8::1")}), std::vector<int>{});
}

TEST(RuleCacheL3, AddressesReachingGroupsOrUnindexableAreGlobal) {
  RuleWorld world;
  world.container("bcast", {ipv4Host("10.0.0.1"), ipv4Host("255.255.255.255")});
  world.container("wide", {ipv4Net("192.0.0.0", 2)});
  world.container("ranged", {ipv4Range("10.0.0.1", "10.0.0.9")});
  world.container("v6group", {ipv6Net("fe00::", 7)});
  world.composite("comp", {ipv4Host("10.0.0.1")}, {"gone"});
  const FWAddress_t host = ipv4Host("10.9.9.9");
  struct {
    FWAddress_t src, dst;
    uint8_t flags;
    const char* why;
  } cases[] = {
      {host, ipv4Host("224.0.0.5"), kL3Sides, "multicast destination"},
      {ipv4Host("224.0.0.5"), host, kL3Sides, "multicast source"},
      {host, ipv4Host("255.255.255.255"), kL3Sides, "broadcast"},
      {host, ipv4Net("255.255.255.0", 24), kL3Sides, "network holding the broadcast"},
      {host, ipv4Net("192.0.0.0", 2), kL3Sides, "network covering 224.0.0.0/4"},
      {host, ipv4Net("0.0.0.0", 0), kL3Sides, "every address"},
      {ipv6Host("2001:db8::1"), ipv6Net("fe00::", 7), kL3Sides, "network covering ff00::/8"},
      {ipv6Host("2001:db8::1"), ipv6Host("ff02::1"), kL3Sides, "IPv6 multicast"},
      {host, addrset("bcast"), kL3Sides, "container holding the broadcast"},
      {host, addrset("wide"), kL3Sides, "container covering 224.0.0.0/4"},
      {host, addrset("v6group"), kL3Sides, "container covering ff00::/8"},
      {host, addrset("ranged"), kL3Sides, "container holding a range"},
      {host, ipv4Range("10.0.0.1", "10.0.0.9"), kL3Sides, "range"},
      {host, address(FW_ADDR_ANY), kL3Sides, "any"},
      {host, addrset("comp"), kL3Sides, "composite with a missing member"},
      {host, addrset("nowhere"), kL3Sides, "missing container"},
      {negated(host), ipv4Host("10.0.0.2"), kL3Sides, "negated"},
      {host, ipv4Host("10.0.0.2"), kL2Sides, "a layer-2 rule"},
      {host, ipv4Host("10.0.0.2"), kLayer3 | kHasDestination, "no source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto cache = CQrelFWRuleCacheFactory::newRuleCache(FW_RULE_CACHE_L3);
    // Owns just the rule, which thereby gets index 0; the containers stay in the outer world and
    // are shared by the cases.
    RuleWorld one;
    const PBRule_t* rule = one.rule(c.src, c.dst, c.flags);
    EXPECT_FALSE(cache->addRule(rule, world.containers, world.composites));
    EXPECT_EQ(lookup(*cache, {ipv4Host("172.16.0.1")}), std::vector<int>{0});
  }
}

TEST(RuleCacheL3, RulesComeOutOnceByIndex) {
  RuleWorld world;
  world.container("both", {ipv4Host("10.0.0.1"), ipv6Net("2001:db8::", 32)});
  world.composite("comp", {ipv4Net("10.0.0.0", 24)}, {"both"});
  world.rule(addrset("comp"), ipv4Host("10.0.0.1"), kL3Sides);
  // Global because of its multicast destination, so index 1 appears in each successful lookup
  // below and has to be merged in at its place.
  world.rule(ipv4Host("1.1.1.1"), ipv4Host("224.0.0.1"), kL3Sides);
  world.rule(ipv4Net("10.0.0.0", 8), addrset("both"), kL3Sides);
  world.rule(ipv4Host("10.0.0.1"), ipv4Host("10.0.0.1"), kL3Sides);
  world.rule(ipv4Host("2.2.2.2"), ipv4Host("3.3.3.3"), kL3Sides);
  auto cache = world.build(FW_RULE_CACHE_L3);
  EXPECT_EQ(lookup(*cache, {ipv4Host("10.0.0.1"), ipv6Host("2001:db8::7")}),
            (std::vector<int>{0, 1, 2, 3}));
  // The IPv6 address lies in 2001:db8::/32 of "both", which rule 0 reaches through the composite
  // and rule 2 directly.
  EXPECT_EQ(lookup(*cache, {ipv6Host("2001:db8::7")}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lookup(*cache, {ipv4Host("3.3.3.3")}), (std::vector<int>{1, 4}));
  EXPECT_EQ(lookup(*cache, {ipv4Host("10.0.0.1"), mac({2, 0, 0, 0, 0, 1})}), std::vector<int>{-1});
}

TEST(RuleCacheL3, DumpShowsBothTries) {
  RuleWorld world;
  world.rule(ipv4Net("10.0.0.0", 8), ipv4Host("192.168.1.5"), kL3Sides);
  auto cache = world.build(FW_RULE_CACHE_L3);
  char* buffer = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself; pointer and size can be relied on after fclose, and
  // the buffer must be released with free.
  FILE* out = open_memstream(&buffer, &size);
  cache->dump(out);
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size), " \n00001010 11000000101010000000000100000101 \n \n");
  std::free(buffer);
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

// The trie's byte, text and record forms agree: a find collects every
// covering prefix and is true only for a stored host.
TEST(RuleTrie, ByteTextAndRecordFormsAgree) {
  CQrelFWRuleTrie trie;
  ASSERT_TRUE(trie.valid());
  PBRule_t net8, host, net6, host6;
  uint32_t ten;
  // inet_pton writes network byte order, and the trie takes the word in that form.
  inet_pton(AF_INET, "10.0.0.0", &ten);
  uint8_t v6[16];
  inet_pton(AF_INET6, "2001:db8::", v6);
  EXPECT_TRUE(trie.insertIPv4(ten, 8, &net8));
  // Prefixes beyond the family's width, 33 here and 129 for IPv6 below, are refused.
  EXPECT_FALSE(trie.insertIPv4(ten, 33, &net8));
  EXPECT_TRUE(trie.insertIP("10.1.2.3", &host));
  EXPECT_TRUE(trie.insertIPv6(v6, 32, &net6));
  EXPECT_FALSE(trie.insertIPv6(v6, 129, &net6));
  EXPECT_TRUE(trie.insertIP("2001:db8::5", &host6));
  EXPECT_FALSE(trie.insertIP("not an address", &host));
  EXPECT_FALSE(trie.insertIP(nullptr, &host));

  uint32_t probe;
  inet_pton(AF_INET, "10.1.2.3", &probe);
  uint8_t probe6[16];
  inet_pton(AF_INET6, "2001:db8::7", probe6);
  const struct {
    const char* what;
    std::function<bool(FWRuleCacheSet_t&)> find;
    bool exact;
    FWRuleCacheSet_t rules;
  } cases[] = {
      {"IPv4 bytes of the stored host",
       [&](auto& r) { return trie.findIPv4(probe, r); },
       true,
       {&net8, &host}},
      {"IPv4 text of the stored host",
       [&](auto& r) { return trie.findIP("10.1.2.3", r); },
       true,
       {&net8, &host}},
      {"IPv4 record",
       [&](auto& r) { return trie.findAddress(testing::ipv4Host("10.9.9.9"), r); },
       false,
       {&net8}},
      {"IPv4 outside", [&](auto& r) { return trie.findIP("192.168.0.1", r); }, false, {}},
      {"IPv6 bytes", [&](auto& r) { return trie.findIPv6(probe6, r); }, false, {&net6}},
      {"IPv6 text of the stored host",
       [&](auto& r) { return trie.findIP("2001:db8::5", r); },
       true,
       {&net6, &host6}},
      {"a network is no host", [&](auto& r) { return trie.findIP("10.0.0.0/8", r); }, false, {}},
      {"unparsable text", [&](auto& r) { return trie.findIP("x", r); }, false, {}},
  };
  for (const auto& c : cases) {
    FWRuleCacheSet_t rules;
    EXPECT_EQ(c.find(rules), c.exact) << c.what;
    EXPECT_EQ(rules, c.rules) << c.what;
  }
}

}  // namespace
}  // namespace QrelFirewall
