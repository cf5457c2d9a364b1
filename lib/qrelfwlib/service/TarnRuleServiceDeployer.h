// The deployer of profile rulesets through the rule service's entry points.
// It keeps nothing: each profile owns its rule services, whose command lists
// (built on the first apply) serve every further filter.
#pragma once

#include "service/TarnRuleDeployer.h"

namespace QrelTarn {

class TarnRuleServiceDeployer : public ITarnRuleDeployer {
 public:
  FWStatus_t check(CQrelFWRuleService* service) override;
  FWStatus_t apply(FWLibHandle_t lib, const pyx_port_t& port, CQrelFWRuleService* service) override;
  FWStatus_t restore(FWLibHandle_t lib, const pyx_port_t& port,
                     CQrelFWRuleService* service) override;
  FWStatus_t cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) override;
  FWStatus_t updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                              CQrelFWRuleService* service,
                              const std::set<std::string>& changed) override;
};

// The deployer that answers kRuleDeployUnsupported for every ruleset.
ITarnRuleDeployer& UnsupportedRuleDeployer();

}  // namespace QrelTarn
