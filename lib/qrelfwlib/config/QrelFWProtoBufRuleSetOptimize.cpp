// The ruleset's rule optimisation: its caches switched on, off and rebuilt.
#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "config/QrelFWProtoBufRuleSetLog.h"
#include "support/QrelFWLog.h"
#include "trie/QrelFWProtoBufRuleSetCache.h"

namespace QrelFirewall {

bool CQrelFWProtoBufRuleSet::enableL2RuleOptimization() {
  PB_DEBUG(0, "Enabling L2 rule optimization\n");
  std::unique_ptr<IQrelFWRuleSetCache> cache = NewRuleSetCache(1);
  if (!cache) return m_l2_optimize != 0;
  if (!cache->addRules(m_l2_rules, m_mac_containers, m_composites)) {
    Log(LOG_WARNING, "[WARN] Failed to enable L2 rule optimization\n");
    return m_l2_optimize != 0;
  }
  m_l2_cache = std::move(cache);
  m_l2_optimize = 1;
  Log(LOG_INFO, "[INFO] L2 rule optimization is enabled\n");
  return true;
}

bool CQrelFWProtoBufRuleSet::enableL3RuleOptimization() {
  PB_DEBUG(0, "Enabling L3 rule optimization\n");
  std::unique_ptr<IQrelFWRuleSetCache> cache = NewRuleSetCache(2);
  if (!cache) return m_l3_optimize != 0;
  if (!cache->addRules(m_l3_rules, m_ip_containers, m_composites)) {
    Log(LOG_WARNING, "[WARN] Failed to enable L3 rule optimization\n");
    return m_l3_optimize != 0;
  }
  m_l3_cache = std::move(cache);
  m_l3_optimize = 1;
  Log(LOG_INFO, "[INFO] L3 rule optimization is enabled\n");
  return true;
}

void CQrelFWProtoBufRuleSet::disableL2RuleOptimization(bool quiet) {
  m_l2_optimize = 0;
  m_l2_cache.reset();
  if (!quiet) Log(LOG_INFO, "[INFO] L2 rule optimization is disabled\n");
}

void CQrelFWProtoBufRuleSet::disableL3RuleOptimization(bool quiet) {
  m_l3_optimize = 0;
  m_l3_cache.reset();
  if (!quiet) Log(LOG_INFO, "[INFO] L3 rule optimization is disabled\n");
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
