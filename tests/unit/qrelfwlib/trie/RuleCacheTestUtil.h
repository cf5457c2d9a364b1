// Building blocks of the rule-cache tests: address records, rules and the
// ruleset maps a cache reads.
#pragma once

#include <arpa/inet.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "trie/QrelFWRuleCache.h"

namespace QrelFirewall::testing {

// The other builders start from this value-initialised record and write their payload over it.
inline FWAddress_t address(uint16_t type) {
  FWAddress_t a{};
  a.setType(type);
  return a;
}

// The payload gets the address in network byte order. The text must be a valid dotted address,
// since the result of inet_pton is not looked at.
inline FWAddress_t ipv4Host(const char* text) {
  FWAddress_t a = address(FW_ADDR_IPV4);
  inet_pton(AF_INET, text, a.payload());
  return a;
}

// Builds a host record first, then changes its type and adds the prefix byte. Host bits in the
// text stay in the payload; nothing is masked here.
inline FWAddress_t ipv4Net(const char* text, uint8_t prefix) {
  FWAddress_t a = ipv4Host(text);
  a.setType(FW_ADDR_IPV4_CIDR);
  a.raw[FWAddress_t::kIPv4PrefixOffset] = prefix;
  return a;
}

// The last address lies directly behind the first, four bytes into the payload.
inline FWAddress_t ipv4Range(const char* first, const char* last) {
  FWAddress_t a = address(FW_ADDR_IPV4_RANGE);
  inet_pton(AF_INET, first, a.payload());
  inet_pton(AF_INET, last, a.payload() + 4);
  return a;
}

inline FWAddress_t ipv6Host(const char* text) {
  FWAddress_t a = address(FW_ADDR_IPV6);
  inet_pton(AF_INET6, text, a.payload());
  return a;
}

inline FWAddress_t ipv6Net(const char* text, uint8_t prefix) {
  FWAddress_t a = ipv6Host(text);
  a.setType(FW_ADDR_IPV6_CIDR);
  a.raw[FWAddress_t::kIPv6PrefixOffset] = prefix;
  return a;
}

// Copies as many bytes as are given, so the list must not be longer than the payload.
inline FWAddress_t mac(std::initializer_list<uint8_t> bytes, uint16_t type = FW_ADDR_ETHER) {
  FWAddress_t a = address(type);
  std::copy(bytes.begin(), bytes.end(), a.payload());
  return a;
}

inline FWAddress_t addrset(const std::string& name) {
  FWAddress_t a = address(FW_ADDR_ADDRSET);
  ByteOrder::LE::putText(a.payload(), 0, FWAddress_t::kPayloadSize, name);
  return a;
}

// Works on its own copy, so the record passed in can be used again without the negation.
inline FWAddress_t negated(FWAddress_t a) {
  a.setNegated(true);
  return a;
}

inline constexpr uint8_t kHasSource = 0x01;
inline constexpr uint8_t kHasDestination = 0x02;
inline constexpr uint8_t kLayer3 = 0x10;
// 0x01 | 0x02 = 0x03: both addresses are present and the layer 3 bit is clear.
inline constexpr uint8_t kL2Sides = kHasSource | kHasDestination;
// The same two sides plus 0x10, giving 0x13.
inline constexpr uint8_t kL3Sides = kHasSource | kHasDestination | kLayer3;

// Rules, containers and composites as a ruleset holds them.
struct RuleWorld {
  // Each rule is held by its own pointer, so the addresses that rule() returns stay valid while
  // the vector grows, for as long as this world lives.
  FWRuleCacheRules_t rules;
  FWRuleCacheContainers_t containers;
  FWRuleCacheComposites_t composites;

  // Index = position, id = 1000 + position.
  const PBRule_t* rule(const FWAddress_t& src, const FWAddress_t& dst, uint8_t flags) {
    auto r = std::make_unique<PBRule_t>();
    r->index = static_cast<uint32_t>(rules.size());
    ByteOrder::LE::put32(r->rule.raw, 0, 1000 + r->index);
    // The source starts at byte 12 and the destination at 52, which leaves 40 bytes for an address
    // record before the second copy would overwrite the first.
    std::memcpy(r->rule.raw + 12, src.raw, FWAddress_t::kSize);
    std::memcpy(r->rule.raw + 52, dst.raw, FWAddress_t::kSize);
    ByteOrder::LE::put8(r->rule.raw, 236, flags);
    rules.push_back(std::move(r));
    return rules.back().get();
  }
  void container(const std::string& name, std::initializer_list<FWAddress_t> members) {
    // Using a name again replaces the earlier container.
    containers[name] = std::make_unique<PBAddrSet_t>(members);
  }
  void composite(const std::string& name, std::initializer_list<FWAddress_t> addresses,
                 std::initializer_list<std::string> members) {
    auto c = std::make_unique<PBCompositeContainer_t>();
    // Name, id and map key are all the same text, so a member can refer to the composite by any of
    // them.
    c->name = c->compId = name;
    c->addresses = addresses;
    c->members = members;
    composites[name] = std::move(c);
  }
  // Returns null when the factory has no cache for the type, so callers can test for that. Rules
  // added to the world after this call are not passed to the cache.
  std::unique_ptr<CQrelFWRuleCache> build(FWRuleCacheType_t type) const {
    auto cache = CQrelFWRuleCacheFactory::newRuleCache(type);
    if (cache) cache->addRules(rules, containers, composites);
    return cache;
  }
};

// The indexes of a lookup's rules, or {-1} when the lookup said no.
inline std::vector<int> lookup(const CQrelFWRuleCache& cache,
                               std::initializer_list<FWAddress_t> vnic) {
  // The pointers refer to the elements of the caller's list, which lives until this call returns.
  // Indexes count from 0, so -1 cannot be mistaken for a rule, and an empty result still means
  // that the lookup succeeded without rules.
  std::vector<const FWAddress_t*> addresses;
  for (const auto& a : vnic) addresses.push_back(&a);
  std::vector<const PBRule_t*> rules;
  if (!cache.getRules(addresses, rules)) return {-1};
  std::vector<int> indexes;
  for (const PBRule_t* r : rules) indexes.push_back(static_cast<int>(r->index));
  return indexes;
}

}  // namespace QrelFirewall::testing
