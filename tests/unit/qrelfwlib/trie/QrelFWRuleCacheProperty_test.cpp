// The caches against a plain reference over random rulesets: every kind of
// indexable and global rule, containers and composites with good and bad
// members.  The output must be exactly the global rules plus those naming an
// address that covers one of the vNIC's, by index; and for random packets
// from or to a vNIC, or to a group address, every rule that matches must be
// in it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "StringConcatWarning.h"
#include "qrelfwlib/trie/RuleCacheTestUtil.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// Bit 0 is the top bit of byte 0, as in network order: bit 9 is mask 0x40 of byte 1.
bool bitOf(const uint8_t* bytes, unsigned i) {
  return (bytes[i / 8] & (0x80u >> (i % 8))) != 0;
}

// With n = 0 nothing is compared and the answer is true, which is what makes a /0 network overlap
// its whole family.
bool sameLeadingBits(const uint8_t* a, const uint8_t* b, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (bitOf(a, i) != bitOf(b, i)) return false;
  return true;
}

bool isV4(const FWAddress_t& a) {
  return a.type() == FW_ADDR_IPV4 || a.type() == FW_ADDR_IPV4_CIDR;
}
bool isV6(const FWAddress_t& a) {
  return a.type() == FW_ADDR_IPV6 || a.type() == FW_ADDR_IPV6_CIDR;
}

// The default branch reads the IPv6 prefix byte, so call this with one of the four host or network
// types; overlap checks the families first.
unsigned prefixOf(const FWAddress_t& a) {
  switch (a.type()) {
    case FW_ADDR_IPV4:
      return 32;
    case FW_ADDR_IPV6:
      return 128;
    case FW_ADDR_IPV4_CIDR:
      return a.raw[FWAddress_t::kIPv4PrefixOffset];
    default:
      return a.raw[FWAddress_t::kIPv6PrefixOffset];
  }
}

// Two IP prefixes of one family share an address.
bool overlap(const FWAddress_t& a, const FWAddress_t& b) {
  if (!((isV4(a) && isV4(b)) || (isV6(a) && isV6(b)))) return false;
  return sameLeadingBits(a.payload(), b.payload(), std::min(prefixOf(a), prefixOf(b)));
}

// What a layer knows of its addresses.
struct Layer {
  FWRuleCacheType_t type;
  // The flags of a rule of this layer with both sides present; referenceGlobal treats a rule with
  // other flags as global.
  uint8_t ruleFlags;
  // A member the cache may index.
  std::function<bool(const FWAddress_t&)> indexable;
  // A member matching a packet address.
  std::function<bool(const FWAddress_t&, const FWAddress_t&)> matches;
  // Random addresses: hosts a vNIC may have, group addresses, and members
  // of every kind, good and bad.
  std::function<FWAddress_t(std::mt19937&)> host;
  std::function<FWAddress_t(std::mt19937&)> group;
  std::function<FWAddress_t(std::mt19937&)> goodMember;
  std::function<FWAddress_t(std::mt19937&)> badMember;
};

// The layer-3 model. An address is indexable when it is a host or network that touches none of the
// group ranges in kGroups; that array is static, so the lambda can use it after this function has
// returned.
Layer ipLayer() {
  static const FWAddress_t kGroups[] = {ipv4Net("224.0.0.0", 4), ipv4Host("255.255.255.255"),
                                        ipv6Net("ff00::", 8)};
  Layer l;
  l.type = FW_RULE_CACHE_L3;
  l.ruleFlags = kL3Sides;
  l.indexable = [](const FWAddress_t& a) {
    if (!isV4(a) && !isV6(a)) return false;
    for (const auto& g : kGroups)
      if (overlap(a, g)) return false;
    return true;
  };
  // Tells whether a member covers a packet's address, leaving negation to sideMatches. Packets
  // carry host addresses with a full prefix, so for them overlap amounts to containment.
  l.matches = [](const FWAddress_t& member, const FWAddress_t& packet) {
    if (member.type() == FW_ADDR_ANY) return true;
    if (member.type() == FW_ADDR_IPV4_RANGE) {
      // A range holds its first and last address as big-endian words at payload bytes 0 and 4,
      // both inclusive. The word is read before the family is known; the isV4 test then rules out
      // IPv6 packets.
      uint32_t p = ByteOrder::BE::get32(packet.payload(), 0);
      return isV4(packet) && ByteOrder::BE::get32(member.payload(), 0) <= p &&
             p <= ByteOrder::BE::get32(member.payload(), 4);
    }
    return overlap(member, packet);
  };
  l.host = [](std::mt19937& r) {
    static const char* const kV4[] = {"10.0.0.0", "10.1.0.0", "192.168.1.0", "172.16.0.0"};
    static const char* const kV6[] = {"2001:db8::", "fd00::"};
    FWAddress_t a = r() % 3 ? ipv4Host(kV4[r() % 4]) : ipv6Host(kV6[r() % 2]);
    // The last byte stays below 48, so that rules and vNICs drawn independently often meet on the
    // same address.
    a.payload()[isV4(a) ? 3 : 15] = static_cast<uint8_t>(r() % 48);
    return a;
  };
  l.group = [](std::mt19937& r) {
    static const char* const kV4[] = {"224.0.0.5", "239.1.2.3", "255.255.255.255"};
    static const char* const kV6[] = {"ff02::1", "ff05::2"};
    return r() % 3 ? ipv4Host(kV4[r() % 3]) : ipv6Host(kV6[r() % 2]);
  };
  // Captures a copy of the host generator, because the local Layer is gone once the function
  // returns. Half of the results are plain hosts, the rest networks around such a host. The
  // shortest prefixes, 8 and 32, are still too long for these networks to reach a group range, so
  // the results are indexable.
  l.goodMember = [host = l.host](std::mt19937& r) {
    FWAddress_t a = host(r);
    if (r() % 2) return a;
    static const uint8_t kV4Prefixes[] = {8, 16, 24, 26, 28, 30, 32};
    static const uint8_t kV6Prefixes[] = {32, 64, 120, 124, 128};
    FWAddress_t net = a;
    net.setType(isV4(a) ? FW_ADDR_IPV4_CIDR : FW_ADDR_IPV6_CIDR);
    net.raw[isV4(a) ? FWAddress_t::kIPv4PrefixOffset : FWAddress_t::kIPv6PrefixOffset] =
        isV4(a) ? kV4Prefixes[r() % 7] : kV6Prefixes[r() % 5];
    return net;
  };
  l.badMember = [group = l.group](std::mt19937& r) {
    switch (r() % 5) {
      case 0:
        return group(r);
      case 1:
        return ipv4Range("10.0.0.1", "10.0.0.20");
      case 2:
        return ipv4Net("192.0.0.0", static_cast<uint8_t>(r() % 3));
      case 3:
        return ipv6Net("fe00::", 7);
      default:
        return ipv4Net("255.255.255.0", 24);
    }
  };
  return l;
}

Layer macLayer() {
  Layer l;
  l.type = FW_RULE_CACHE_L2;
  l.ruleFlags = kL2Sides;
  // The lowest bit of the first byte marks a group address, broadcast included; masks and ranges
  // are unindexable by their type.
  l.indexable = [](const FWAddress_t& a) {
    return a.type() == FW_ADDR_ETHER && (a.payload()[0] & 1) == 0;
  };
  l.matches = [](const FWAddress_t& member, const FWAddress_t& packet) {
    const uint8_t* m = member.payload();
    const uint8_t* p = packet.payload();
    switch (member.type()) {
      case FW_ADDR_ANY:
        return true;
      case FW_ADDR_ETHER:
        return std::memcmp(m, p, 6) == 0;
      // Bytes 0 to 5 are the first address and 6 to 11 the last, both inclusive; memcmp orders
      // them as big-endian numbers.
      case FW_ADDR_ETHER_RANGE:
        return std::memcmp(m, p, 6) <= 0 && std::memcmp(p, m + 6, 6) <= 0;
      // Bytes 6 to 11 are the mask. Both sides are masked, so address bits outside the mask do not
      // matter.
      case FW_ADDR_ETHER_MASK:
        for (int i = 0; i < 6; ++i)
          if ((m[i] & m[6 + i]) != (p[i] & m[6 + i])) return false;
        return true;
      default:
        return false;
    }
  };
  l.host = [](std::mt19937& r) { return mac({0x02, 0, 0, 0, 0, static_cast<uint8_t>(r() % 48)}); };
  l.group = [](std::mt19937& r) {
    return r() % 2 ? mac({0xff, 0xff, 0xff, 0xff, 0xff, 0xff})
                   : mac({0x01, 0x00, 0x5e, 0, 0, static_cast<uint8_t>(r() % 4)});
  };
  l.goodMember = l.host;
  // The mask covers last bytes 0x10 to 0x1f and the range 0x08 to 0x18. Both lie inside the 0 to
  // 47 that host draws, so random packets do hit these global rules.
  l.badMember = [group = l.group](std::mt19937& r) {
    switch (r() % 3) {
      case 0:
        return group(r);
      case 1:
        return mac({0x02, 0, 0, 0, 0, 0x10, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf0},
                   FW_ADDR_ETHER_MASK);
      default:
        return mac({0x02, 0, 0, 0, 0, 0x08, 0x02, 0, 0, 0, 0, 0x18}, FW_ADDR_ETHER_RANGE);
    }
  };
  return l;
}

// A random ruleset of the layer.
RuleWorld randomWorld(const Layer& layer, std::mt19937& r) {
  RuleWorld world;
  // About one member in eight is bad. A single bad member makes a rule global, so a higher share
  // would leave few rules to index.
  auto member = [&]() { return r() % 8 ? layer.goodMember(r) : layer.badMember(r); };
  for (int c = 0; c < 8; ++c) {
    PBAddrSet_t set;
    // Draws one to four members; duplicates collapse, so the set can end up smaller.
    for (int n = 1 + r() % 4; n > 0; --n) set.insert(member());
    world.containers["c" + std::to_string(c)] = std::make_unique<PBAddrSet_t>(set);
  }
  for (int c = 0; c < 4; ++c) {
    auto comp = std::make_unique<PBCompositeContainer_t>();
    comp->name = comp->compId = "comp" + std::to_string(c);
    for (int n = r() % 3; n > 0; --n) comp->addresses.insert(member());
    // "gone" is the name of no container, which gives some composites a missing member.
    for (int n = 1 + r() % 2; n > 0; --n)
      comp->members.insert(r() % 7 ? "c" + std::to_string(r() % 8) : "gone");
    world.composites[comp->name] = std::move(comp);
  }
  // Of twelve draws, seven give a plain good member; the others give any, a bad member, a negated
  // one, a container, a composite or, rarely, the name "nowhere" that exists in neither map.
  auto side = [&]() -> FWAddress_t {
    switch (r() % 12) {
      case 0:
        return address(FW_ADDR_ANY);
      case 1:
        return layer.badMember(r);
      case 2:
        return negated(layer.goodMember(r));
      case 3:
        return addrset("c" + std::to_string(r() % 8));
      case 4:
        return addrset("comp" + std::to_string(r() % 4));
      case 5:
        return r() % 4 ? addrset("c" + std::to_string(r() % 8)) : addrset("nowhere");
      default:
        return layer.goodMember(r);
    }
  };
  static const uint8_t kOtherFlags[] = {kHasSource, kHasDestination, kL2Sides, kL3Sides};
  for (int i = 0; i < 300; ++i) {
    // One rule in ten takes its flags from kOtherFlags, which gives rules lacking a side or
    // belonging to the other layer. The list also holds the layer's own flags, so some of these
    // remain ordinary.
    uint8_t flags = r() % 10 ? layer.ruleFlags : kOtherFlags[r() % 4];
    // The order in which the two side() calls run is unspecified, so a seed may give different
    // rules under another compiler. The checks hold for whatever ruleset results.
    world.rule(side(), side(), flags);
  }
  return world;
}

// The addresses a side names; `missing` when a container it needs is absent.
std::vector<FWAddress_t> expand(const FWAddress_t& side, const RuleWorld& world, bool* missing) {
  // A side that is no container reference stands for itself. Containers are looked up before
  // composites. The flag behind missing is set but not cleared here, so callers start it at false.
  if (side.type() != FW_ADDR_ADDRSET) return {side};
  std::string name = ByteOrder::LE::getText(side.payload(), 0, FWAddress_t::kPayloadSize);
  if (auto c = world.containers.find(name); c != world.containers.end())
    return {c->second->begin(), c->second->end()};
  auto comp = world.composites.find(name);
  if (comp == world.composites.end()) {
    *missing = true;
    return {};
  }
  std::vector<FWAddress_t> all(comp->second->addresses.begin(), comp->second->addresses.end());
  // A missing member sets the flag but keeps the addresses found so far, so the result can be
  // partial.
  for (const auto& id : comp->second->members) {
    auto c = world.containers.find(id);
    if (c == world.containers.end()) {
      *missing = true;
      continue;
    }
    all.insert(all.end(), c->second->begin(), c->second->end());
  }
  return all;
}

// Copies the address record out of the raw rule bytes. Offset 12 is the source and 52 the
// destination, as the calls of sideMatches show.
FWAddress_t sideOf(const PBRule_t& rule, size_t offset) {
  FWAddress_t a;
  std::memcpy(a.raw, rule.rule.raw + offset, FWAddress_t::kSize);
  return a;
}

// Decides by the rule alone, without any vNIC, whether it must be returned for every lookup: wrong
// flags, a negated side, a missing container, or one member that cannot be indexed on either side.
bool referenceGlobal(const Layer& layer, const PBRule_t& rule, const RuleWorld& world) {
  if ((rule.rule.raw[236] & kL3Sides) != layer.ruleFlags) return true;
  for (size_t offset : {12, 52}) {
    FWAddress_t side = sideOf(rule, offset);
    bool missing = false;
    std::vector<FWAddress_t> members = expand(side, world, &missing);
    if (side.negated() || missing) return true;
    for (const auto& m : members)
      if (!layer.indexable(m)) return true;
  }
  return false;
}

// Evaluates one side as a packet filter would. An absent side matches every packet. A missing
// container counts as a match before negation is applied, so a rule with unknown content is
// expected in the result rather than passed over.
bool sideMatches(const Layer& layer, const PBRule_t& rule, size_t offset, uint8_t presentBit,
                 const FWAddress_t& packet, const RuleWorld& world) {
  if ((rule.rule.raw[236] & presentBit) == 0) return true;
  FWAddress_t side = sideOf(rule, offset);
  bool missing = false;
  bool match = false;
  for (const auto& m : expand(side, world, &missing)) match = match || layer.matches(m, packet);
  match = match || missing;
  return side.negated() ? !match : match;
}

// Builds one random ruleset and puts 30 random vNICs to the cache. Each result is checked twice:
// for equality with the reference list, and by packets that must not match a rule left out of it.
// One generator drives rules, vNICs and packets, so the seed fixes the run.
void checkLayer(const Layer& layer, unsigned seed) {
  std::mt19937 r(seed);
  RuleWorld world = randomWorld(layer, r);
  auto cache = world.build(layer.type);
  ASSERT_NE(cache, nullptr);
  for (int vnic = 0; vnic < 30; ++vnic) {
    std::vector<FWAddress_t> own;
    // Counting down to zero inclusive gives one to three addresses, so own is not empty when a
    // packet picks from it.
    for (int n = r() % 3; n >= 0; --n) own.push_back(layer.host(r));
    // The pointers are taken once own is complete, since a later push_back could move its
    // elements.
    std::vector<const FWAddress_t*> pointers;
    for (const auto& a : own) pointers.push_back(&a);
    std::vector<const PBRule_t*> got;
    ASSERT_TRUE(cache->getRules(pointers, got));
    std::set<const PBRule_t*> returned(got.begin(), got.end());
    ASSERT_EQ(returned.size(), got.size()) << "a rule came out twice";

    std::vector<const PBRule_t*> expected;
    for (const auto& rule : world.rules) {
      // Starts from the global rules and adds those with a member covering an own address.
      // Negation and missing containers need no handling in the loop below, because either has
      // already made the rule global.
      bool wanted = referenceGlobal(layer, *rule, world);
      for (size_t offset : {12, 52}) {
        bool missing = false;
        for (const auto& m : expand(sideOf(*rule, offset), world, &missing))
          for (const auto& a : own) wanted = wanted || layer.matches(m, a);
      }
      if (wanted) expected.push_back(rule.get());
    }
    // The reference list follows world.rules, so comparing vectors checks the order as well as the
    // content.
    EXPECT_EQ(got, expected) << "vNIC " << vnic;

    // Cycles through three kinds of packet: from the vNIC, to the vNIC, and from another host to a
    // group. The last kind concerns a vNIC whatever its addresses are, which is why rules reaching
    // group addresses have to be global.
    for (int p = 0; p < 30; ++p) {
      const FWAddress_t& mine = own[r() % own.size()];
      FWAddress_t other = layer.host(r);
      FWAddress_t src = mine, dst = other;
      if (p % 3 == 1) std::swap(src, dst);
      if (p % 3 == 2) src = other, dst = layer.group(r);
      for (const auto& rule : world.rules) {
        // This check goes one way: a matching rule must have been returned, while returned rules
        // that match no packet are fine.
        if (sideMatches(layer, *rule, 12, kHasSource, src, world) &&
            sideMatches(layer, *rule, 52, kHasDestination, dst, world)) {
          EXPECT_TRUE(returned.count(rule.get()))
              << "vNIC " << vnic << " misses rule " << rule->index;
        }
      }
    }
  }
}

TEST(RuleCacheProperty, LayerThreeMatchesTheReferenceAndIsSafe) {
  // A fatal assertion leaves only checkLayer, so the remaining seeds still run; the trace names
  // the seed in each failure.
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    checkLayer(ipLayer(), seed);
  }
}

TEST(RuleCacheProperty, LayerTwoMatchesTheReferenceAndIsSafe) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    checkLayer(macLayer(), seed);
  }
}

}  // namespace
}  // namespace QrelFirewall
