// Where a service profile's rule services meet the kernel.  The default
// deployer goes through the rule service's entry points
// (TarnRuleServiceDeployer.h); a host process or a test installs its own
// with SetTarnRuleDeployer.  The profile owns the services it passes.
#pragma once

#include <set>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"

class CQrelFWRuleService;

namespace QrelTarn {

class ITarnRuleDeployer {
 public:
  virtual ~ITarnRuleDeployer() = default;
  // Makes the service's ruleset the port's root and removes the port's others; 0 on success.
  virtual int apply(FWLibHandle_t lib, const pyx_port_t& port, CQrelFWRuleService* service) = 0;
  // Removes every ruleset deployed on the port; 0 on success.
  virtual int cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) = 0;
  // Re-deploys the containers of the service named in `changed`; 0 on success.
  virtual int updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                               CQrelFWRuleService* service,
                               const std::set<std::string>& changed) = 0;
};

// The status a deployer that cannot deploy answers.
inline constexpr int kRuleDeployUnsupported = 7;

ITarnRuleDeployer& TarnRuleDeployer();
// Null restores the default.  The caller keeps ownership.
void SetTarnRuleDeployer(ITarnRuleDeployer* deployer);

}  // namespace QrelTarn
