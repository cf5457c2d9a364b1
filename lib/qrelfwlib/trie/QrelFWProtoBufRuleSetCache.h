// Where the rule caches plug into the ruleset configuration.
//
// A ruleset switches layer-2 rule optimisation on after loading, and builds
// its caches again when the companion file changed containers.  The caches
// themselves live elsewhere: NewRuleSetCache makes an empty one of a layer
// (the rule caches' own factory unless a test put another in its place), or
// answers null while that layer has none, which leaves the optimisation off;
// addRules then indexes the converted rules, address sets and composites.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "trie/PBRule.h"

namespace QrelFirewall {

class IQrelFWRuleSetCache {
 public:
  virtual ~IQrelFWRuleSetCache() = default;
  // Indexes the rules of the cache's layer; false when they cannot be cached.
  virtual bool addRules(
      const std::vector<std::unique_ptr<PBRule_t>>& rules,
      const std::map<std::string, std::unique_ptr<PBAddrSet_t>>& containers,
      const std::map<std::string, std::unique_ptr<PBCompositeContainer_t>>& composites) = 0;
  // The rules that can concern a vNIC with these addresses, by ascending
  // index; false when every rule is to be used instead.
  virtual bool getRules(const std::vector<const FWAddress_t*>&,
                        std::vector<const PBRule_t*>&) const {
    return false;
  }
};

// layer 1: layer-2 rules over MAC sets; layer 2: layer-3 rules over IP sets.
// Null while that layer has no cache.
std::unique_ptr<IQrelFWRuleSetCache> NewRuleSetCache(int layer);

// Where NewRuleSetCache gets its caches; null makes none.
// Returns the factory it replaces.
typedef std::unique_ptr<IQrelFWRuleSetCache> (*RuleSetCacheFactory)(int layer);
RuleSetCacheFactory SetRuleSetCacheFactory(RuleSetCacheFactory factory);

}  // namespace QrelFirewall
