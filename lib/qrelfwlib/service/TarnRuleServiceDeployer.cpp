/*
 * Forwards each deployer operation to the matching rule service entry point and returns that
 * call's status untouched. No state is kept between calls, so one instance can serve many ports
 * and profiles.
 */
#include "service/TarnRuleServiceDeployer.h"

#include "services/QrelFWRuleServiceCalls.h"

namespace QrelTarn {

FWStatus_t TarnRuleServiceDeployer::check(CQrelFWRuleService* service) {
  return QrelFirewall::CheckRuleService(service);
}

// The rule service takes the port as writable; it only reads it.
FWStatus_t TarnRuleServiceDeployer::apply(FWLibHandle_t lib, const pyx_port_t& port,
                                          CQrelFWRuleService* service) {
  return QrelFirewall::ApplyRuleService(lib, const_cast<pyx_port_t*>(&port), service);
}

FWStatus_t TarnRuleServiceDeployer::restore(FWLibHandle_t lib, const pyx_port_t& port,
                                            CQrelFWRuleService* service) {
  // Has its own entry point instead of the base class's fallback to apply, because putting rules
  // back must not run the checks that apply makes.
  return QrelFirewall::RestoreRuleService(lib, const_cast<pyx_port_t*>(&port), service);
}

FWStatus_t TarnRuleServiceDeployer::cleanupKernelRuleSets(FWLibHandle_t lib,
                                                          const pyx_port_t& port) {
  // Takes no service, since it clears whatever rulesets the port has.
  return QrelFirewall::CleanupRuleServiceKernelRuleSets(lib, const_cast<pyx_port_t*>(&port));
}

FWStatus_t TarnRuleServiceDeployer::updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                                     CQrelFWRuleService* service,
                                                     const std::set<std::string>& changed) {
  // The set is passed by address and stays the caller's.
  return QrelFirewall::UpdateRuleServiceContainers(lib, const_cast<pyx_port_t*>(&port), service,
                                                   &changed);
}

}  // namespace QrelTarn
