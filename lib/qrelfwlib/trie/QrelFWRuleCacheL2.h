// The layer-2 rule cache: rules indexed by the MAC addresses of their sides.
#pragma once

#include <cstdint>
#include <map>

#include "trie/QrelFWRuleCache.h"

namespace QrelFirewall {

// The six bytes of an ether record as a little-endian number.
uint64_t macaddr2u64(const FWAddress_t* address);

class CQrelFWRuleCacheL2 : public CQrelFWRuleCache {
 public:
  // Ether records only.
  bool getRules(const std::vector<const FWAddress_t*>& addresses,
                std::vector<const PBRule_t*>& rules) const override;
  void dump(FILE*) const override {}

 private:
  const char* layerName() const override { return "L2"; }
  // A side is indexable when it is one unicast MAC, or a container (or
  // composite) of unicast MACs only: a group MAC reaches vNICs without naming
  // them, and a mask or a range covers MACs it does not name.
  bool indexRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                 const FWRuleCacheComposites_t& composites) override;
  bool addMac(const FWAddress_t& address, const PBRule_t* rule);
  bool addSide(const FWAddress_t& address, const PBRule_t* rule,
               const FWRuleCacheContainers_t& containers,
               const FWRuleCacheComposites_t& composites);

  std::map<uint64_t, FWRuleCacheSet_t> mMacRules;
};

}  // namespace QrelFirewall
