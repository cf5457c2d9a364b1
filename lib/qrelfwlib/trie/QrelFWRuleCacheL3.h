// The layer-3 rule cache: rules indexed by the IPv4 and IPv6 prefixes of
// their sides, in two bit tries.
#pragma once

#include "trie/QrelFWRuleCache.h"
#include "trie/QrelFWRuleCacheTrie.h"

namespace QrelFirewall {

class CQrelFWRuleCacheL3 : public CQrelFWRuleCache {
 public:
  // False when a trie could not be created.
  bool valid() const { return mIPv4.valid() && mIPv6.valid(); }

  // IPv4 and IPv6 host records only.
  bool getRules(const std::vector<const FWAddress_t*>& addresses,
                std::vector<const PBRule_t*>& rules) const override;
  void dump(FILE* out = stdout) const override;

 private:
  const char* layerName() const override { return "L3"; }
  // A side is indexable when it is an IPv4 or IPv6 host or network, or a
  // container (or composite) of them, and none of them reaches a broadcast or
  // multicast address: such packets name no vNIC's own address, so the rule
  // stays global.
  bool indexRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                 const FWRuleCacheComposites_t& composites) override;
  bool addAddress(const FWAddress_t& address, const PBRule_t* rule);
  bool addSide(const FWAddress_t& address, const PBRule_t* rule,
               const FWRuleCacheContainers_t& containers,
               const FWRuleCacheComposites_t& composites);

  CQrelFWRuleTrie mIPv4;
  CQrelFWRuleTrie mIPv6;
};

}  // namespace QrelFirewall
