// The deployer of profile rulesets through the rule service: one rule service
// per ruleset id, kept while the ruleset stays the same, so that its command
// list (built on the first apply) is reused for every further filter.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "locks/Mutex.h"
#include "service/TarnRuleDeployer.h"

class CQrelFWRuleService;

namespace QrelTarn {

class TarnRuleServiceDeployer : public ITarnRuleDeployer {
 public:
  TarnRuleServiceDeployer();
  ~TarnRuleServiceDeployer() override;
  int apply(FWLibHandle_t lib, const pyx_port_t& port, const tarn::RuleSet& ruleSet) override;
  int cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) override;
  int updateContainers(FWLibHandle_t lib, const pyx_port_t& port, const tarn::RuleSet& ruleSet,
                       const std::set<std::string>& changed) override;

 private:
  struct Entry;
  // The service of the ruleset, made anew when the ruleset changed; null
  // (with *status) when the ruleset is refused.
  CQrelFWRuleService* serviceOf(const tarn::RuleSet& ruleSet, int* status);

  // Profiles of different filters deploy at once; the table is shared.
  Locks::Mutex mLock;
  std::map<std::string, std::unique_ptr<Entry>> mServices;
};

// The deployer that answers kRuleDeployUnsupported for every ruleset.
ITarnRuleDeployer& UnsupportedRuleDeployer();

}  // namespace QrelTarn
