// Where a ruleset gets its rule caches: the caches of this folder unless a
// test put another factory in their place.
#include "trie/QrelFWProtoBufRuleSetCache.h"

#include <utility>

#include "trie/QrelFWRuleCache.h"

namespace QrelFirewall {

namespace {

std::unique_ptr<IQrelFWRuleSetCache> ruleCaches(int layer) {
  return CQrelFWRuleCacheFactory::newRuleCache(static_cast<FWRuleCacheType_t>(layer));
}

// Replaced only by tests, before any ruleset loads.
RuleSetCacheFactory g_cacheFactory = ruleCaches;

}  // namespace

RuleSetCacheFactory SetRuleSetCacheFactory(RuleSetCacheFactory factory) {
  return std::exchange(g_cacheFactory, factory);
}

std::unique_ptr<IQrelFWRuleSetCache> NewRuleSetCache(int layer) {
  return g_cacheFactory ? g_cacheFactory(layer) : nullptr;
}

}  // namespace QrelFirewall
