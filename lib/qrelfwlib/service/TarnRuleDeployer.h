// Where a service profile's rule services meet the kernel.  The default
// deployer goes through the rule service's entry points
// (TarnRuleServiceDeployer.h); a host process or a test installs its own
// with SetTarnRuleDeployer.  The profile owns the services it passes.  A
// deployer answers the rule service's status, which the profile turns into
// its own.
#pragma once

#include <set>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWStatus.h"

class CQrelFWRuleService;

namespace QrelTarn {

class ITarnRuleDeployer {
 public:
  virtual ~ITarnRuleDeployer() = default;
  // Whether `apply` could deploy the service now, asked before a filter is
  // given its profile so that a refusal the store can see changes nothing;
  // one that can see no obstacle answers FW_STATUS_OK.
  virtual FWStatus_t check(CQrelFWRuleService*) { return FW_STATUS_OK; }
  // Makes the service's ruleset the port's root and removes the port's others.
  virtual FWStatus_t apply(FWLibHandle_t lib, const pyx_port_t& port,
                           CQrelFWRuleService* service) = 0;
  // Puts back a ruleset that was in force on the port, as `apply` does, but
  // with no check: a container deleted since is sent empty.
  virtual FWStatus_t restore(FWLibHandle_t lib, const pyx_port_t& port,
                             CQrelFWRuleService* service) {
    return apply(lib, port, service);
  }
  // Removes every ruleset deployed on the port.
  virtual FWStatus_t cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) = 0;
  // Re-deploys the containers of the service named in `changed`.
  virtual FWStatus_t updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                      CQrelFWRuleService* service,
                                      const std::set<std::string>& changed) = 0;
};

// The status a deployer that cannot deploy answers.
inline constexpr FWStatus_t kRuleDeployUnsupported = FW_STATUS_NOT_SUPPORTED;

ITarnRuleDeployer& TarnRuleDeployer();
// Null restores the default.  The caller keeps ownership.
void SetTarnRuleDeployer(ITarnRuleDeployer* deployer);

}  // namespace QrelTarn
