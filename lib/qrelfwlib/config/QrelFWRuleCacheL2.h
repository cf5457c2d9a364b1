// The layer-2 rule cache: rules indexed by the MAC addresses of their sides.
#pragma once

#include <cstdint>
#include <map>

#include "config/QrelFWRuleCache.h"

namespace QrelFirewall {

// The six bytes of an ether record as a little-endian number.
uint64_t macaddr2u64(const FWAddress_t* address);

class CQrelFWRuleCacheL2 : public CQrelFWRuleCache {
 public:
  // A side is indexable when it is one unicast MAC, or a container (or
  // composite) of unicast MACs only: a group MAC, a mask or a range can match
  // frames that name no vNIC's own MAC, so such a rule stays global.
  bool addRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
               const FWRuleCacheComposites_t& composites) override;
  // Ether records only.
  bool getRules(const std::vector<const FWAddress_t*>& addresses,
                std::vector<const PBRule_t*>& rules) const override;
  void dump(FILE*) const override {}

 private:
  bool addMac(const FWAddress_t& address, const PBRule_t* rule);
  bool addSide(const FWAddress_t& address, const PBRule_t* rule,
               const FWRuleCacheContainers_t& containers,
               const FWRuleCacheComposites_t& composites);

  std::map<uint64_t, FWRuleCacheSet_t> mMacRules;
};

}  // namespace QrelFirewall
