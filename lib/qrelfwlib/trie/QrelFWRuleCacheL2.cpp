/*
 * Indexes layer-2 rules in a map from a MAC, packed into a number, to the rules that name it.
 * indexRule sends both sides through addSide, which files a single MAC or every member of a set by
 * way of addMac. getRules packs the vNIC's MACs the same way, pools the rules under them and lets
 * outputRules add the global ones.
 */
#include "trie/QrelFWRuleCacheL2.h"

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

constexpr size_t kMacSize = 6;
// The individual/group bit of a MAC's first byte.
constexpr uint8_t kGroupBit = 0x01;

}  // namespace

uint64_t macaddr2u64(const FWAddress_t* address) {
  // The two spare bytes must be zero for equal MACs to give equal keys; 00:11:22:33:44:55 becomes
  // 0x554433221100.
  uint8_t padded[8] = {};
  std::memcpy(padded, address->payload(), kMacSize);
  return ByteOrder::LE::get64(padded, 0);
}

bool CQrelFWRuleCacheL2::addMac(const FWAddress_t& address, const PBRule_t* rule) {
  // The type is tested again because members of a set arrive here unchecked. A first byte of 0x01
  // has the group bit and is refused, 0x02 passes.
  if (address.type() != FW_ADDR_ETHER || (address.payload()[0] & kGroupBit) != 0) return false;
  mMacRules[macaddr2u64(&address)].insert(rule);
  return true;
}

bool CQrelFWRuleCacheL2::addSide(const FWAddress_t& address, const PBRule_t* rule,
                                 const FWRuleCacheContainers_t& containers,
                                 const FWRuleCacheComposites_t& composites) {
  switch (address.type()) {
    case FW_ADDR_ETHER:
      return addMac(address, rule);
    case FW_ADDR_ADDRSET:
      return addContainer("MAC",
                          ByteOrder::LE::getText(address.payload(), 0, FWAddress_t::kPayloadSize),
                          rule, containers, composites,
                          [this, rule](const FWAddress_t& member) { return addMac(member, rule); });
    default:
      return false;
  }
}

bool CQrelFWRuleCacheL2::indexRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                                   const FWRuleCacheComposites_t& composites) {
  if (LogLevel(FW_LOG_CACHE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] Optimizing L2 rule %u\n", LogName(FW_LOG_CACHE), ruleId(rule));
  // If the destination fails, the source's entries remain and the rule becomes global as well;
  // outputRules removes the repetition.
  return hasPlainSides(rule, false) && addSide(ruleSource(rule), rule, containers, composites) &&
         addSide(ruleDestination(rule), rule, containers, composites);
}

bool CQrelFWRuleCacheL2::getRules(const std::vector<const FWAddress_t*>& addresses,
                                  std::vector<const PBRule_t*>& rules) const {
  FWRuleCacheSet_t found;
  for (const FWAddress_t* address : addresses) {
    // One address that cannot be looked up voids the whole answer, since the hits of the others
    // alone could leave out rules.
    if (address == nullptr || address->type() != FW_ADDR_ETHER) {
      rules.clear();
      return false;
    }
    auto entry = mMacRules.find(macaddr2u64(address));
    if (entry != mMacRules.end()) found.insert(entry->second.begin(), entry->second.end());
  }
  outputRules(found, rules);
  return true;
}

}  // namespace QrelFirewall
