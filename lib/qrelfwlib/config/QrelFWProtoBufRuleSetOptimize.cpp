// The ruleset's rule optimisation: its caches switched on, off and rebuilt.
#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "config/QrelFWProtoBufRuleSetLog.h"
#include "support/QrelFWLog.h"
#include "trie/QrelFWProtoBufRuleSetCache.h"

namespace QrelFirewall {

namespace {

// One layer's side of the optimisation: what its cache is built over and
// where the ruleset keeps it.  Layer 2 and layer 3 differ in nothing else.
struct LayerCache {
  const char* name;  // "L2" or "L3", as the log lines say
  int kind;          // the layer NewRuleSetCache builds for
  const PBRuleList_t& rules;
  const PBContainerMap_t& containers;
  std::unique_ptr<IQrelFWRuleSetCache>& cache;
  uint8_t& optimize;
};

bool enableLayer(const LayerCache& layer, const PBCompositeMap_t& composites) {
  PB_DEBUG(0, "Enabling %s rule optimization\n", layer.name);
  std::unique_ptr<IQrelFWRuleSetCache> cache = NewRuleSetCache(layer.kind);
  if (!cache) return layer.optimize != 0;
  if (!cache->addRules(layer.rules, layer.containers, composites)) {
    Log(LOG_WARNING, "[WARN] Failed to enable %s rule optimization\n", layer.name);
    return layer.optimize != 0;
  }
  layer.cache = std::move(cache);
  layer.optimize = 1;
  Log(LOG_INFO, "[INFO] %s rule optimization is enabled\n", layer.name);
  return true;
}

void disableLayer(const LayerCache& layer, bool quiet) {
  layer.optimize = 0;
  layer.cache.reset();
  if (!quiet) Log(LOG_INFO, "[INFO] %s rule optimization is disabled\n", layer.name);
}

}  // namespace

bool CQrelFWProtoBufRuleSet::enableL2RuleOptimization() {
  return enableLayer({"L2", 1, m_l2_rules, m_mac_containers, m_l2_cache, m_l2_optimize},
                     m_composites);
}

bool CQrelFWProtoBufRuleSet::enableL3RuleOptimization() {
  return enableLayer({"L3", 2, m_l3_rules, m_ip_containers, m_l3_cache, m_l3_optimize},
                     m_composites);
}

void CQrelFWProtoBufRuleSet::disableL2RuleOptimization(bool quiet) {
  disableLayer({"L2", 1, m_l2_rules, m_mac_containers, m_l2_cache, m_l2_optimize}, quiet);
}

void CQrelFWProtoBufRuleSet::disableL3RuleOptimization(bool quiet) {
  disableLayer({"L3", 2, m_l3_rules, m_ip_containers, m_l3_cache, m_l3_optimize}, quiet);
}

// A cache indexes the sets as they were when it was built: once the companion
// file replaced any, every enabled cache is built again over the new sets.
void CQrelFWProtoBufRuleSet::rebuildCachesAfterUpdate() {
  if (m_new_ip_containers.empty() && m_new_mac_containers.empty() && m_new_tags.empty() &&
      m_new_hosts.empty())
    return;
  rebuildEnabledCaches(true);
}

void CQrelFWProtoBufRuleSet::rebuildEnabledCaches(bool quiet) {
  if (m_l2_optimize) {
    disableL2RuleOptimization(quiet);
    enableL2RuleOptimization();
  }
  if (m_l3_optimize) {
    disableL3RuleOptimization(quiet);
    enableL3RuleOptimization();
  }
}

}  // namespace QrelFirewall
