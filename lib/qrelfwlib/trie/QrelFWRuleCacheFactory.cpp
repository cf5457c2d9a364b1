/*
 * Makes an empty cache for the asked layer and gives the caller ownership; the layer-3 cache is
 * tested first, because its tries may not have been created.
 */
#include "support/QrelFWLog.h"
#include "trie/QrelFWRuleCache.h"
#include "trie/QrelFWRuleCacheL2.h"
#include "trie/QrelFWRuleCacheL3.h"

namespace QrelFirewall {

std::unique_ptr<CQrelFWRuleCache> CQrelFWRuleCacheFactory::newRuleCache(FWRuleCacheType_t type) {
  switch (type) {
    case FW_RULE_CACHE_L2:
      return std::make_unique<CQrelFWRuleCacheL2>();
    case FW_RULE_CACHE_L3: {
      auto cache = std::make_unique<CQrelFWRuleCacheL3>();
      if (cache->valid()) return cache;
      LogError("[ERROR] failed to create the L3 rule cache's tries\n");
      return nullptr;
    }
  }
  // Also reached by numbers outside the enum, which a caller can produce by casting a plain layer
  // number.
  LogError("[ERROR] unknown rule cache type %d\n", static_cast<int>(type));
  return nullptr;
}

}  // namespace QrelFirewall
