#include "service/TarnRuleServiceDeployer.h"

#include "config/QrelFWRuleServiceCalls.h"

namespace QrelTarn {

// The rule service takes the port as writable; it only reads it.
int TarnRuleServiceDeployer::apply(FWLibHandle_t lib, const pyx_port_t& port,
                                   CQrelFWRuleService* service) {
  return static_cast<int>(
      QrelFirewall::ApplyRuleService(lib, const_cast<pyx_port_t*>(&port), service));
}

int TarnRuleServiceDeployer::cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) {
  return static_cast<int>(
      QrelFirewall::CleanupRuleServiceKernelRuleSets(lib, const_cast<pyx_port_t*>(&port)));
}

int TarnRuleServiceDeployer::updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                              CQrelFWRuleService* service,
                                              const std::set<std::string>& changed) {
  return static_cast<int>(QrelFirewall::UpdateRuleServiceContainers(
      lib, const_cast<pyx_port_t*>(&port), service, &changed));
}

}  // namespace QrelTarn
