// Where a service profile's rulesets meet the kernel.  The default deployer
// goes through the rule service (TarnRuleServiceDeployer.h); a host process
// or a test installs its own with SetTarnRuleDeployer.
#pragma once

#include <set>
#include <string>

#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelTarn {

class ITarnRuleDeployer {
 public:
  virtual ~ITarnRuleDeployer() = default;
  // Makes the ruleset the port's root and removes the port's others; 0 on success.
  virtual int apply(FWLibHandle_t lib, const pyx_port_t& port, const tarn::RuleSet& ruleSet) = 0;
  // Removes every ruleset deployed on the port; 0 on success.
  virtual int cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) = 0;
  // Re-deploys the containers of the ruleset named in `changed`; 0 on success.
  virtual int updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                               const tarn::RuleSet& ruleSet,
                               const std::set<std::string>& changed) = 0;
};

// The status a deployer that cannot deploy answers.
inline constexpr int kRuleDeployUnsupported = 7;

ITarnRuleDeployer& TarnRuleDeployer();
// Null restores the default.  The caller keeps ownership.
void SetTarnRuleDeployer(ITarnRuleDeployer* deployer);

}  // namespace QrelTarn
