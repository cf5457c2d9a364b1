// Rule caches: which rules of a ruleset can concern a vNIC, looked up by the
// vNIC's addresses instead of scanning every rule.
//
// A rule is indexed under the addresses of its source and destination; one
// that cannot be indexed is global and returned for every vNIC.  A cache
// holds pointers into the ruleset that built it and owns none of them; it is
// filled once by addRules, read by getRules, and built again from scratch
// when containers change.  No lock inside: its ruleset serialises.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "trie/PBRule.h"
#include "trie/QrelFWProtoBufRuleSetCache.h"

namespace QrelFirewall {

typedef std::vector<std::unique_ptr<PBRule_t>> FWRuleCacheRules_t;
// Container id -> address set (the ruleset's MAC or IP containers).
typedef std::map<std::string, std::unique_ptr<PBAddrSet_t>> FWRuleCacheContainers_t;
// Composite name -> composite (the ruleset's composites).
typedef std::map<std::string, std::unique_ptr<PBCompositeContainer_t>> FWRuleCacheComposites_t;
typedef std::set<const PBRule_t*> FWRuleCacheSet_t;

enum FWRuleCacheType_t { FW_RULE_CACHE_L2 = 1, FW_RULE_CACHE_L3 = 2 };

class CQrelFWRuleCache : public IQrelFWRuleSetCache {
 public:
  // Indexes one rule; false when it became global (or is null).
  bool addRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
               const FWRuleCacheComposites_t& composites);
  // Every rule in order; true.
  bool addRules(const FWRuleCacheRules_t& rules, const FWRuleCacheContainers_t& containers,
                const FWRuleCacheComposites_t& composites) override;
  // The rules that can concern a vNIC with these addresses, by ascending
  // index, each once.  False, with nothing put out, when an address is of a
  // kind this cache cannot look up: the caller then uses every rule.
  bool getRules(const std::vector<const FWAddress_t*>& addresses,
                std::vector<const PBRule_t*>& rules) const override = 0;
  virtual void dump(FILE* out = stdout) const = 0;

 protected:
  // "L2" or "L3", for the log.
  virtual const char* layerName() const = 0;
  // Indexes the rule under its sides' addresses; false when it cannot be.
  virtual bool indexRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                         const FWRuleCacheComposites_t& composites) = 0;
  // The global rules and the found ones by ascending index, each once.
  void outputRules(const FWRuleCacheSet_t& found, std::vector<const PBRule_t*>& out) const;

  // What the caches read of a rule's kernel record.
  static uint32_t ruleId(const PBRule_t* rule);
  static FWAddress_t ruleSource(const PBRule_t* rule);
  static FWAddress_t ruleDestination(const PBRule_t* rule);
  // Source and destination present, layer bit as asked, neither side negated.
  static bool hasPlainSides(const PBRule_t* rule, bool layer3);

  // Every address of the named container, or of the named composite and its
  // member containers, through addOne; false (warned) for a missing
  // container and when addOne fails.
  static bool addContainer(const char* kind, const std::string& name, const PBRule_t* rule,
                           const FWRuleCacheContainers_t& containers,
                           const FWRuleCacheComposites_t& composites,
                           const std::function<bool(const FWAddress_t&)>& addOne);

 private:
  typedef std::pair<uint32_t, const PBRule_t*> Ordered_t;
  // Global rules by (index, pointer): a lookup merges them with what it
  // found, without reading every global rule's record again.
  std::vector<Ordered_t> mGlobal;
};

struct CQrelFWRuleCacheFactory {
  // An empty cache of the type; null (logged) for another type or when the
  // cache cannot be set up.
  static std::unique_ptr<CQrelFWRuleCache> newRuleCache(FWRuleCacheType_t type);
};

}  // namespace QrelFirewall
